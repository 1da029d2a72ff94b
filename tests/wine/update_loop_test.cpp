// The Windows Update loop under the real cmd.exe: the set-up with hostile
// folder names, the descriptors it writes, and the loop script's own logic
// (restart counter, stop flag, an update offered again) with PowerShell,
// schtasks and shutdown stood in by the test helper.
#include "core/file_io.h"
#include "core/paths.h"
#include "core/resources.h"
#include "core/self_update.h"
#include "core/update_loop.h"
#include "platform/file_security.h"
#include "wine_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>

using namespace voradoriva;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Three steps up from tests/fixtures/bat lead to the source root, so the tests run the scripts
// that ship and not copies of them.
fs::path shipped_script(const std::string& name)
{
    // VR_BAT_FIXTURES is <source>/tests/fixtures/bat.
    return fs::path(VR_BAT_FIXTURES).parent_path().parent_path().parent_path() / "data" / "scripts" / "bat" / name;
}

// Each line is the argument list of one call as a JSON array, so [0][0] is the first argument of
// the first call. Tests count zero calls for a tool that never ran, so a missing log has to read
// as empty text. A half-written line would make the parser throw, so read a log only once its
// writer is done.
std::vector<json> recorded(const fs::path& file)
{
    std::vector<json> out;
    std::istringstream in(test::read_text(file));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "\r")
            out.push_back(json::parse(line));
    return out;
}

// For files written by a process nobody waits for. It looks for content, not existence, since a
// redirection creates the file before the text arrives. 400 tries of 50 ms make about 20 seconds.
bool wait_for_file(const fs::path& file)
{
    for (int i = 0; i < 400; ++i) {
        if (!test::read_text(file).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Runs a script with the real cmd.exe. `system_root` stands in for the
// Windows folder, whose System32 then holds the stand-ins of the tools the
// script names by their full path; `folder` is the current folder it starts in.
core::Expected<platform::CapturedRun> run_batch(const fs::path& script, const fs::path& system_root = {},
                                                const fs::path& folder = {})
{
    // Wine gives every new process its own SystemRoot, so the stand-in is
    // set inside cmd; the script then runs in its place and ends the line.
    const std::string set = system_root.empty() ? "" : "set \"SystemRoot=" + test::utf8_of(system_root) + "\" & ";
    auto options = test::options_for("cmd.exe", {"/d", "/s", "/c", "\"" + set + "\"" + test::utf8_of(script) + "\"\""},
                                     platform::ConsoleMode::HiddenConsole);
    options.raw_command_line = true;
    if (!folder.empty())
        options.working_dir = test::utf8_of(folder);
    return platform::run_captured(options, std::chrono::seconds(90));
}

// Puts a stand-in for a Windows tool where the scripts look for it.
void install_system_standin(const fs::path& system_root, const std::string& tool,
                            const std::vector<std::string>& actions)
{
    const fs::path system32 = system_root / "System32";
    test::install_standin(tool == "powershell" ? system32 / "WindowsPowerShell" / "v1.0" : system32, tool, actions);
}

}  // namespace

TEST(UpdateLoopWin, SetupReachesTheScriptsThroughHostilePathsAndProtectsThem)
{
    test::TempDir dir;
    const std::string hostile = test::cmd_hostile("A & B %PATH% !x! \xc3\x9cml\xc3\xa4ut");
    const fs::path data_root = dir.path() / test::path_of("Data " + hostile);
    const fs::path resources = dir.path() / test::path_of("res " + hostile);
    const fs::path desktop = dir.path() / test::path_of("Desk " + hostile);
    const fs::path tools = dir / "tools";
    fs::create_directories(resources / "scripts" / "bat");
    fs::create_directories(desktop);
    // Each script leaves a mark beside itself, so reaching it proves the path arrived intact.
    test::write_text(resources / "scripts" / "bat" / "prepare_system.bat",
                     "@echo off\r\n>\"%~dp0prepared.txt\" echo prepared\r\nexit /b 0\r\n");
    test::write_text(resources / "scripts" / "bat" / "runUpdates.bat",
                     "@echo off\r\n>\"%~dp0started.txt\" echo started %~nx0\r\n");
    test::write_text(resources / "scripts" / "bat" / "stopUpdateLoop.bat", "@echo off\r\n");
    fs::create_directories(dir / "app");
    test::write_text(dir / "app" / "program.exe", "program");
    test::write_text(dir / "app" / "voradoriva_media.dll", "media");
    test::install_standin(tools, "powershell",
                          {"record", test::utf8_of(tools / "ps.log"), "print", test::utf8_of(desktop)});
    test::install_standin(tools, "schtasks", {"record", test::utf8_of(tools / "schtasks.log")});
    test::ScopedPath path(tools);
    test::ScopedEnv programdata("PROGRAMDATA", test::utf8_of(data_root));
    const std::string old_resources = core::resource_dir();
    core::set_resource_dir(test::utf8_of(resources));
    std::optional<platform::Seam<std::string>::Override> program;
    program.emplace(core::update_loop_program_seam(), test::utf8_of(dir / "app" / "program.exe"));

    const auto result = core::run_update_loop_setup();
    core::set_resource_dir(old_resources);
    program.reset();
    ASSERT_EQ(result, std::make_pair(true, std::string("Success")));

    const fs::path loop_dir = data_root / "VoradoRiva";
    EXPECT_EQ(test::read_text(resources / "scripts" / "bat" / "prepared.txt"), "prepared\r\n");
    ASSERT_TRUE(wait_for_file(loop_dir / "started.txt"));
    EXPECT_EQ(test::read_text(loop_dir / "started.txt"), "started runUpdates.bat\r\n");
    EXPECT_TRUE(fs::exists(desktop / "stopUpdateLoop.bat"));
    EXPECT_EQ(test::read_text(loop_dir / "UpdateLoop" / "App" / "VoradoRiva.exe"), "program");
    EXPECT_EQ(test::read_text(loop_dir / "UpdateLoop" / "App" / "voradoriva_media.dll"), "media");
    EXPECT_EQ(recorded(tools / "schtasks.log").at(0)[4], "\"" + test::utf8_of(loop_dir / "runUpdates.bat") + "\"");

    // Owner Administrators, a protected list, full control only for
    // administrators and SYSTEM. This Wine derives descriptors from the file
    // mode instead of keeping them, so only Windows proves them.
    if (!test::descriptors_are_kept())
        return;
    for (const fs::path& p : {loop_dir / "runUpdates.bat", loop_dir / "UpdateLoop"})
        EXPECT_TRUE(platform::has_protected_security(test::utf8_of(p))) << platform::security_text(test::utf8_of(p));
    EXPECT_NE(platform::security_text(test::utf8_of(loop_dir / "UpdateLoop")).find("OICI"), std::string::npos);
}

// One PC with the loop installed: the shipped loop script in the data folder,
// its private folder with a stand-in program, and the tools in a stand-in
// Windows folder.
struct LoopMachine {
    test::TempDir dir;
    fs::path loop_dir = dir / "Program Data" / "VoradoRiva";
    fs::path state = loop_dir / "UpdateLoop";
    fs::path tools = dir / "tools";
    fs::path windows = dir / "Windows";
    test::ScopedEnv programdata{"PROGRAMDATA", test::utf8_of(dir / "Program Data")};

    LoopMachine()
    {
        fs::create_directories(state);
        fs::create_directories(tools);
        fs::copy_file(shipped_script("runUpdates.bat"), loop_dir / "runUpdates.bat");
        test::install_standin(state / "App", "VoradoRiva.exe", {"record", log("program")});
        install_system_standin(windows, "schtasks", {"record", log("schtasks"), "exit-if-arg", "/query", "1"});
        install_system_standin(windows, "shutdown", {"record", log("shutdown")});
        install_system_standin(windows, "sc", {"record", log("sc")});
        install_system_standin(windows, "taskkill", {"record", log("taskkill")});
    }
    core::Expected<platform::CapturedRun> run(const fs::path& script) const { return run_batch(script, windows); }
    std::string log(const std::string& name) const { return test::utf8_of(tools / (name + ".log")); }
    // The search prints `offered`; the installation exits with `install_code`.
    void powershell(const std::vector<std::string>& offered, int install_code) const
    {
        std::vector<std::string> actions = {"record", log("powershell"), "exit-if-arg", "Install-WindowsUpdate",
                                            std::to_string(install_code)};
        for (const auto& id : offered)
            actions.insert(actions.end(), {"print", "UPDATE " + id});
        install_system_standin(windows, "powershell", actions);
    }
    std::size_t calls(const std::string& name) const { return recorded(tools / (name + ".log")).size(); }
    bool task_removed() const
    {
        for (const auto& call : recorded(tools / "schtasks.log"))
            if (call == json({"/delete", "/tn", "VoradoRivaUpdateLoop", "/f"}))
                return true;
        return false;
    }
    std::string counter() const { return test::read_text(state / "restart_count.txt"); }
};

TEST(UpdateLoopWin, RestartsCountUpToFiveAndARepeatedUpdateEndsTheLoop)
{
    LoopMachine m;
    m.powershell({"AAA", "BBB"}, 3010);
    auto run = m.run(m.loop_dir / "runUpdates.bat");
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_EQ(run->exit_code, 0u) << run->out;
    EXPECT_EQ(m.counter(), "1\r\n");
    ASSERT_EQ(m.calls("shutdown"), 1u);
    EXPECT_EQ(recorded(m.tools / "shutdown.log")[0][0], "/r");
    EXPECT_FALSE(m.task_removed());
    EXPECT_EQ(m.calls("program"), 0u);

    // After the restart the same update is offered again: it failed, so stop.
    m.powershell({"CCC", "BBB"}, 3010);
    run = m.run(m.loop_dir / "runUpdates.bat");
    EXPECT_EQ(run->exit_code, 1u) << run->out;
    EXPECT_EQ(m.calls("shutdown"), 1u);
    EXPECT_TRUE(m.task_removed());
    EXPECT_FALSE(fs::exists(m.state / "restart_count.txt"));
    EXPECT_TRUE(wait_for_file(m.tools / "program.log"));
    const std::string log = test::read_text(m.state / "update_loop.log");
    EXPECT_NE(log.find("offered again"), std::string::npos) << log;
}

TEST(UpdateLoopWin, TheFifthRestartIsTheLast)
{
    LoopMachine m;
    test::write_text(m.state / "restart_count.txt", "5\r\n");
    m.powershell({"AAA"}, 3010);
    auto run = m.run(m.loop_dir / "runUpdates.bat");
    EXPECT_EQ(run->exit_code, 1u) << run->out;
    EXPECT_EQ(m.calls("shutdown"), 0u);
    EXPECT_TRUE(m.task_removed());
    EXPECT_TRUE(wait_for_file(m.tools / "program.log"));

    LoopMachine fourth;
    test::write_text(fourth.state / "restart_count.txt", "4\r\n");
    fourth.powershell({"AAA"}, 3010);
    run = fourth.run(fourth.loop_dir / "runUpdates.bat");
    EXPECT_EQ(run->exit_code, 0u) << run->out;
    EXPECT_EQ(fourth.counter(), "5\r\n");
    EXPECT_EQ(fourth.calls("shutdown"), 1u);
}

TEST(UpdateLoopWin, NothingLeftOrInstalledWithoutRestartEndsCleanly)
{
    LoopMachine none;
    none.powershell({}, 0);
    auto run = none.run(none.loop_dir / "runUpdates.bat");
    EXPECT_EQ(run->exit_code, 0u) << run->out;
    EXPECT_TRUE(none.task_removed());
    EXPECT_EQ(none.calls("shutdown"), 0u);
    EXPECT_TRUE(wait_for_file(none.tools / "program.log"));

    // Installed without a restart: the loop searches again and meets the same
    // offer, which would otherwise repeat for ever.
    LoopMachine again;
    again.powershell({"AAA"}, 0);
    run = again.run(again.loop_dir / "runUpdates.bat");
    EXPECT_EQ(run->exit_code, 1u) << run->out;
    EXPECT_EQ(again.calls("shutdown"), 0u);
    EXPECT_TRUE(again.task_removed());
}

TEST(UpdateLoopWin, StopScriptSetsTheFlagAndTheLoopCleansUp)
{
    LoopMachine m;
    m.powershell({"AAA"}, 3010);
    test::write_text(m.state / "restart_count.txt", "2\r\n");
    auto run = m.run(shipped_script("stopUpdateLoop.bat"));
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_NE(run->out.find("The update loop is stopped."), std::string::npos) << run->out;
    EXPECT_EQ(m.calls("powershell"), 0u);
    EXPECT_EQ(m.calls("shutdown"), 0u);
    EXPECT_TRUE(m.task_removed());
    EXPECT_FALSE(fs::exists(m.loop_dir / "stop.flag"));
    EXPECT_FALSE(fs::exists(m.state / "restart_count.txt"));
    EXPECT_TRUE(wait_for_file(m.tools / "program.log"));

    // A flag left by a stop without administrator rights: the task could not be
    // removed, so the flag stays for the next elevated start.
    LoopMachine unprivileged;
    unprivileged.powershell({"AAA"}, 3010);
    install_system_standin(unprivileged.windows, "schtasks", {"record", unprivileged.log("schtasks"), "exit", "1"});
    test::write_text(unprivileged.loop_dir / "stop.flag", "");
    run = unprivileged.run(unprivileged.loop_dir / "runUpdates.bat");
    EXPECT_EQ(unprivileged.calls("powershell"), 0u);
    EXPECT_TRUE(fs::exists(unprivileged.loop_dir / "stop.flag"));
}

// Every script that runs elevated starts in a folder users may write (the
// data folder, the desktop, the unpacked data, the update folder) and may be
// started from there. A tool planted there under any name cmd.exe would try
// never runs: the script changes to the system folder and names each tool by
// its full path, which reaches the stand-ins here.
TEST(ElevatedScriptsWin, ToolsPlantedBesideAScriptNeverRun)
{
    LoopMachine m;
    m.powershell({}, 0);
    install_system_standin(m.windows, "reg", {"record", m.log("reg")});
    install_system_standin(m.windows, "PING", {"record", m.log("ping")});
    // The replace script asks whether the program's process still runs: it
    // has ended (find matches nothing).
    install_system_standin(m.windows, "tasklist", {"record", m.log("tasklist")});
    install_system_standin(m.windows, "find", {"record", m.log("find"), "exit", "1"});
    const std::string planted = m.log("planted");
    auto plant = [&](const fs::path& folder) {
        for (const char* tool : {"powershell", "schtasks", "shutdown", "sc", "taskkill", "reg", "ping", "find",
                                 "findstr", "where", "net", "timeout"}) {
            test::install_standin(folder, tool, {"record", planted});
            for (const char* ext : {".bat", ".cmd"})
                test::write_text(folder / (std::string(tool) + ext), "@echo %~nx0>>\"" + planted + "\"\r\n");
        }
    };
    auto copy_beside = [&](const std::string& name, const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(shipped_script(name), folder / name, fs::copy_options::overwrite_existing);
        return folder / name;
    };
    // The replace script of a self-update, with the files it swaps.
    const fs::path update = m.dir / "VoradoRivaUpdate";
    fs::create_directories(update);
    test::write_text(update / "update_velmor.bat", core::to_crlf(core::build_replace_script()));
    test::write_text(m.dir / "VoradoRiva.exe", "old");
    test::write_text(update / "VoradoRivaLatest.exe", "new");
    test::ScopedEnv old_exe("OLD_EXE", test::utf8_of(m.dir / "VoradoRiva.exe"));
    test::ScopedEnv new_exe("NEW_EXE", test::utf8_of(update / "VoradoRivaLatest.exe"));
    test::ScopedEnv self("VR_SELF", test::utf8_of(update / "update_velmor.bat"));
    test::ScopedEnv pid("OLD_PID", "4242");
    test::ScopedEnv result("VR_RESULT", test::utf8_of(update / "update_result.txt"));

    const struct {
        fs::path script;
        std::string reached;  // a stand-in the script must have run
    } cases[] = {
        {m.loop_dir / "runUpdates.bat", "powershell"},
        {copy_beside("stopUpdateLoop.bat", m.dir / "Desktop"), "schtasks"},
        {copy_beside("prepare_system.bat", m.dir / "scripts"), "reg"},
        {copy_beside("disableFastBoot.bat", m.dir / "scripts"), "reg"},
        // net, fltmc and where have no stand-in: missing from the system
        // folder, they still are not looked for beside the script.
        {copy_beside("prepareDeployment.bat", m.dir / "scripts"), "powershell"},
        {update / "update_velmor.bat", "tasklist"},
    };
    for (const auto& c : cases) {
        plant(c.script.parent_path());
        const fs::path reached = m.tools / (c.reached + ".log");
        fs::remove(reached);
        // Started from its own folder, as a double click or a task would.
        const auto run = run_batch(c.script, m.windows, c.script.parent_path());
        ASSERT_TRUE(run.has_value()) << run.error_message();
        EXPECT_FALSE(fs::exists(planted)) << c.script << ": a planted tool ran\n" << test::read_text(planted);
        EXPECT_TRUE(fs::exists(reached)) << c.script << ": never reached " << c.reached << "\n" << run->out << run->err;
        fs::remove(planted);
    }
    EXPECT_EQ(test::read_text(m.dir / "VoradoRiva.exe"), "new");
}
