#include "core/paths.h"
#include "core/resources.h"
#include "core/update_loop.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sstream>
#include <thread>

using namespace voradoriva;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The expected commands are compared with the recorded argument as a whole, so a changed blank or
// quote in the set-up's text fails the test.
const std::string kDesktopQuery = "[Environment]::GetFolderPath('Desktop')";
const std::string kNuget = "if (!(Get-PackageProvider -Name NuGet -ListAvailable -ErrorAction SilentlyContinue)) "
                           "{ Install-PackageProvider -Name NuGet -Force }";
const std::string kModule =
    "if (!(Get-Module -ListAvailable PSWindowsUpdate)) { Install-Module PSWindowsUpdate -Force }";
// Looks the task up by name, so it can only work after schtasks has created it. It lets the loop
// start and keep running on battery power.
const std::string kBattery = "$t = Get-ScheduledTask -TaskName 'VoradoRivaUpdateLoop'; "
                             "$t.Settings.DisallowStartIfOnBatteries = $false; $t.Settings.StopIfGoingOnBatteries = "
                             "$false; Set-ScheduledTask -InputObject $t | Out-Null";

json ps(const std::string& command)
{
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", command};
}

// Empty lines are dropped, so the size of the result can be read as a number of calls.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A PC with hostile folder names: blanks, "&", "%", "!" and letters outside
// ASCII in the data folder, the resource folder and the desktop.
struct SetupMachine : test::MachineSandbox {
    const std::string hostile = "A & B %PATH% !x! \xc3\x9cml\xc3\xa4ut";
    fs::path data_root = dir / ("Program Data " + hostile);
    fs::path resources = dir / ("res " + hostile);
    fs::path desktop = dir / ("Desk " + hostile);
    fs::path home = dir / "home";
    fs::path app = dir / ("App " + hostile);
    test::ScopedEnv programdata{"PROGRAMDATA", core::to_utf8(data_root)};
    test::ScopedEnv home_env{"HOME", core::to_utf8(home)};
    test::ScopedEnv profile_env{"USERPROFILE", core::to_utf8(home)};
    std::string old_resources = core::resource_dir();
    platform::Seam<std::string>::Override program{core::update_loop_program_seam(),
                                                  core::to_utf8(app / "VoradoRiva (2).exe")};
    test::ScopedLogCapture log;

    SetupMachine()
    {
        fs::create_directories(resources / "scripts" / "bat");
        fs::create_directories(desktop);
        fs::create_directories(home / "Desktop");
        for (const char* name : {"runUpdates.bat", "stopUpdateLoop.bat", "prepare_system.bat"})
            test::write_text(resources / "scripts" / "bat" / name, std::string("rem ") + name + "\r\n");
        fs::last_write_time(resources / "scripts" / "bat" / "runUpdates.bat",
                            fs::file_time_type::clock::now() - std::chrono::hours(48));
        // The build as it ships: the program, its libraries and a plug-in
        // folder; started under another name, as a download may be.
        fs::create_directories(app / "platforms");
        test::write_text(app / "VoradoRiva (2).exe", "program");
        test::write_text(app / "voradoriva_media.dll", "media");
        test::write_text(app / "platforms" / "qwindows.dll", "plugin");
        core::set_resource_dir(core::to_utf8(resources));
        tools_as({}, {}, {});
    }
    ~SetupMachine() { core::set_resource_dir(old_resources); }

    // Stand-ins that record every call; the given actions decide their
    // answers. PowerShell then prints the desktop folder.
    void tools_as(std::vector<std::string> powershell, std::vector<std::string> schtasks, std::vector<std::string> cmd)
    {
        // Added after the test's own actions, so an "exit-if-arg" among them can end the call
        // before the folder is printed. The other PowerShell commands print it too, and the set-up
        // succeeds all the same.
        powershell.insert(powershell.end(), {"print", core::to_utf8(desktop)});
        // The call is recorded last before the answer, so that a test that
        // sees the call also sees what was written before it.
        // cmd.exe parses its own line: it is recorded as written.
        auto with = [this](const std::string& name, std::vector<std::string> actions, std::vector<std::string> extra) {
            actions.insert(actions.end(), {name == "cmd.exe" ? "record-line" : "record", log_of(name).string()});
            actions.insert(actions.end(), extra.begin(), extra.end());
            test::install_standin(tools.path(), name, actions);
        };
        with("powershell", {}, powershell);
        with("schtasks", {}, schtasks);
        // Both variables are noted on each cmd.exe run, ahead of the command line itself. Once
        // wait_for_start has seen the line, the values are therefore on disk as well.
        with("cmd.exe",
             {"record-value", "VR_PREPARE_SCRIPT", log_of("prepare_env").string(), "record-value", "VR_LOOP_SCRIPT",
              log_of("loop_env").string()},
             cmd);
    }
    fs::path log_of(const std::string& name) const { return tools / (name + ".log"); }
    std::vector<std::string> cmd_lines() const { return lines_of(test::read_text(log_of("cmd.exe"))); }
    // For tools whose log has one JSON array per call. The log of cmd.exe holds raw lines and goes
    // through cmd_lines instead.
    std::vector<json> calls(const std::string& name) const
    {
        std::vector<json> out;
        for (const auto& line : lines_of(test::read_text(log_of(name))))
            out.push_back(json::parse(line));
        return out;
    }
    fs::path loop_dir() const { return data_root / "VoradoRiva"; }
    // The loop is started, not awaited: wait for its stand-in to write.
    void wait_for_start(std::size_t cmd_calls) const
    {
        // Waits up to 500 times 20 ms, about 10 seconds, and then returns without failing; the
        // checks after it report a loop that never started. The number is the total since the
        // machine was built, not the calls of the latest run.
        for (int i = 0; i < 500 && cmd_lines().size() < cmd_calls; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

}  // namespace

TEST(UpdateLoopSetup, InstallsRegistersAndStartsWithPathsThroughTheEnvironment)
{
    SetupMachine m;
    fs::create_directories(m.loop_dir());
    test::write_text(m.loop_dir() / "stop.flag", "");

    EXPECT_EQ(core::run_update_loop_setup(), std::make_pair(true, std::string("Success")));
    m.wait_for_start(2);

    const fs::path installed = m.loop_dir() / "runUpdates.bat";
    EXPECT_FALSE(fs::exists(m.loop_dir() / "stop.flag"));
    EXPECT_EQ(test::read_text(installed), "rem runUpdates.bat\r\n");
    EXPECT_EQ(fs::last_write_time(installed), fs::last_write_time(m.resources / "scripts" / "bat" / "runUpdates.bat"));
    EXPECT_EQ(test::read_text(m.desktop / "stopUpdateLoop.bat"), "rem stopUpdateLoop.bat\r\n");
    const fs::path copy = m.loop_dir() / "UpdateLoop" / "App";
    EXPECT_EQ(test::read_text(copy / "VoradoRiva.exe"), "program");
    EXPECT_EQ(test::read_text(copy / "voradoriva_media.dll"), "media");
    EXPECT_EQ(test::read_text(copy / "platforms" / "qwindows.dll"), "plugin");
    EXPECT_FALSE(fs::exists(copy / "VoradoRiva (2).exe"));

    EXPECT_EQ(m.calls("powershell"), (std::vector<json>{ps(kDesktopQuery), ps(kNuget), ps(kModule), ps(kBattery)}));
    EXPECT_EQ(m.calls("schtasks"), std::vector<json>{json({"/create", "/tn", "VoradoRivaUpdateLoop", "/tr",
                                                           "\"" + core::to_utf8(installed) + "\"", "/sc", "onlogon",
                                                           "/rl", "highest", "/f"})});
    // Nothing of a path is on cmd's line; it reads them from its environment.
    EXPECT_EQ(m.cmd_lines(), (std::vector<std::string>{"/d /v:off /s /c \"\"%VR_PREPARE_SCRIPT%\"\"",
                                                       "/d /v:off /s /c \"start \"\" \"%VR_LOOP_SCRIPT%\"\""}));
    const auto prepare_env = lines_of(test::read_text(m.log_of("prepare_env")));
    const auto loop_env = lines_of(test::read_text(m.log_of("loop_env")));
    ASSERT_EQ(prepare_env.size(), 2u);
    EXPECT_EQ(prepare_env[0], core::to_utf8(m.resources / "scripts" / "bat" / "prepare_system.bat"));
    EXPECT_EQ(loop_env[1], core::to_utf8(installed));
    EXPECT_EQ(m.log->count("INFO System preparation completed successfully."), 1u);
}

TEST(UpdateLoopSetup, FailuresStopAtTheirStepAndDescribeTheCommand)
{
    struct Case {
        const char* name;
        std::vector<std::string> powershell, schtasks, cmd;
        std::vector<std::string> expected_in_message;
        // Three PowerShell calls are the desktop, provider and module steps; the fourth is the
        // battery step, which a refused schtasks never reaches. One cmd.exe call is the
        // preparation, as starting the loop would be the second.
        std::size_t powershell_calls, cmd_calls;
    };
    const Case cases[] = {
        {"schtasks refused",
         {},
         {"print", "ERROR: Access is denied.", "exit", "1"},
         {},
         {"schtasks /create /tn VoradoRivaUpdateLoop /tr ", "onlogon /rl highest /f",
          "returned exit code 1: ERROR: Access is denied."},
         3,
         1},
        {"battery settings refused",
         {"exit-if-arg", "Set-ScheduledTask", "1"},
         {},
         {},
         {"Set-ScheduledTask -InputObject $t", "returned exit code 1"},
         4,
         1},
    };
    for (const auto& c : cases) {
        SetupMachine m;
        m.tools_as(c.powershell, c.schtasks, c.cmd);
        const auto [ok, message] = core::run_update_loop_setup();
        EXPECT_FALSE(ok) << c.name;
        // Parts are searched for, not the full message, because the sandbox's own path stands
        // between them.
        for (const auto& part : c.expected_in_message)
            EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(m.calls("powershell").size(), c.powershell_calls) << c.name;
        // The preparation ran; the loop was not started.
        EXPECT_EQ(m.cmd_lines().size(), c.cmd_calls) << c.name;
        EXPECT_EQ(m.calls("schtasks").size(), 1u) << c.name;
        // A failure at a later step does not undo the copying: the loop script stays installed.
        EXPECT_TRUE(fs::exists(m.loop_dir() / "runUpdates.bat")) << c.name;
    }
}

TEST(UpdateLoopSetup, MissingScriptsAndAFailedPreparation)
{
    {
        // Each block has a machine of its own, so logs and folders start afresh.
        SetupMachine m;
        fs::remove(m.resources / "scripts" / "bat" / "runUpdates.bat");
        EXPECT_EQ(core::run_update_loop_setup(), std::make_pair(false, std::string("Source BAT not found")));
        // The source is looked for before anything is created, so not even the loop folder
        // appears.
        EXPECT_FALSE(fs::exists(m.loop_dir()));
        EXPECT_TRUE(m.cmd_lines().empty());
    }
    {
        // The stop script is copied after the loop script is in place.
        SetupMachine m;
        fs::remove(m.resources / "scripts" / "bat" / "stopUpdateLoop.bat");
        const auto [ok, message] = core::run_update_loop_setup();
        EXPECT_FALSE(ok);
        EXPECT_NE(message.find("stopUpdateLoop.bat"), std::string::npos) << message;
        EXPECT_TRUE(fs::exists(m.loop_dir() / "runUpdates.bat"));
        // The files are put in place before any command line runs, so a failed copy means no
        // preparation and no task.
        EXPECT_TRUE(m.cmd_lines().empty());
        EXPECT_TRUE(m.calls("schtasks").empty());
    }
    {
        // A failing preparation is an error in the log, and the set-up goes on.
        SetupMachine m;
        // The word occurs only in the preparation's command line, so the start of the loop still
        // succeeds.
        m.tools_as({}, {}, {"exit-if-arg", "VR_PREPARE_SCRIPT", "3"});
        EXPECT_TRUE(core::run_update_loop_setup().first);
        m.wait_for_start(2);
        EXPECT_EQ(m.log->count("ERROR Error during system preparation: Command 'cmd.exe /d /v:off /s /c "
                               "\"\"%VR_PREPARE_SCRIPT%\"\"' returned exit code 3"),
                  1u);
        EXPECT_EQ(m.calls("schtasks").size(), 1u);
    }
}

TEST(UpdateLoopSetup, ReportsEachStageAsItStartsAndEnds)
{
    using core::StepOutcome;
    using core::UpdateLoopStep;
    using Report = std::pair<UpdateLoopStep, StepOutcome>;
    auto run_and_done = [](UpdateLoopStep step) {
        return std::vector<Report>{{step, StepOutcome::running}, {step, StepOutcome::done}};
    };
    auto joined = [](std::initializer_list<std::vector<Report>> parts) {
        std::vector<Report> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const auto scripts = run_and_done(UpdateLoopStep::loop_script);
    const auto task_started = joined(
        {run_and_done(UpdateLoopStep::scheduled_task), run_and_done(UpdateLoopStep::start)});
    struct Case {
        const char* name;
        std::vector<std::string> powershell, schtasks, cmd;
        bool remove_loop_script;
        bool ok;
        std::vector<Report> reports;
    };
    const Case cases[] = {
        {"all goes well",
         {},
         {},
         {},
         false,
         true,
         joined({scripts, run_and_done(UpdateLoopStep::preparation), run_and_done(UpdateLoopStep::modules),
                 task_started})},
        // A failed preparation or module install is shown and the set-up goes on.
        {"preparation and a module fail",
         {"exit-if-arg", "PSWindowsUpdate", "1"},
         {},
         {"exit-if-arg", "VR_PREPARE_SCRIPT", "3"},
         false,
         true,
         joined({scripts,
                 {{UpdateLoopStep::preparation, StepOutcome::running},
                  {UpdateLoopStep::preparation, StepOutcome::failed},
                  {UpdateLoopStep::modules, StepOutcome::running},
                  {UpdateLoopStep::modules, StepOutcome::failed}},
                 task_started})},
        {"schtasks refused",
         {},
         {"exit", "1"},
         {},
         false,
         false,
         joined({scripts,
                 run_and_done(UpdateLoopStep::preparation),
                 run_and_done(UpdateLoopStep::modules),
                 {{UpdateLoopStep::scheduled_task, StepOutcome::running},
                  {UpdateLoopStep::scheduled_task, StepOutcome::failed}}})},
        {"no loop script",
         {},
         {},
         {},
         true,
         false,
         {{UpdateLoopStep::loop_script, StepOutcome::running}, {UpdateLoopStep::loop_script, StepOutcome::failed}}},
    };
    for (const auto& c : cases) {
        SetupMachine m;
        m.tools_as(c.powershell, c.schtasks, c.cmd);
        if (c.remove_loop_script)
            fs::remove(m.resources / "scripts" / "bat" / "runUpdates.bat");
        std::vector<Report> reports;
        const auto result = core::run_update_loop_setup(
            [&](UpdateLoopStep step, StepOutcome outcome) { reports.emplace_back(step, outcome); });
        EXPECT_EQ(result.first, c.ok) << c.name << ": " << result.second;
        EXPECT_EQ(reports, c.reports) << c.name;
        if (c.ok)
            m.wait_for_start(2);
    }
}

TEST(UpdateLoopSetup, DesktopFallsBackToTheHomeFolder)
{
    // Windows takes the profile folder from the system, not from a variable
    // a test could point elsewhere.
    if (test::on_windows())
        GTEST_SKIP() << "would write to the real profile's desktop";
    SetupMachine m;
    // The desktop query ends with exit code 1 before it prints a folder, which makes the set-up
    // use "Desktop" under the home folder.
    m.tools_as({"exit-if-arg", "GetFolderPath", "1"}, {}, {});
    ASSERT_TRUE(core::run_update_loop_setup().first);
    m.wait_for_start(2);
    EXPECT_EQ(test::read_text(m.home / "Desktop" / "stopUpdateLoop.bat"), "rem stopUpdateLoop.bat\r\n");
}

TEST(UpdateLoopSetup, ASecondRunReplacesEverything)
{
    SetupMachine m;
    ASSERT_TRUE(core::run_update_loop_setup().first);
    m.wait_for_start(2);

    // What an earlier loop left, and what a user may have changed.
    test::write_text(m.loop_dir() / "runUpdates.bat", "echo changed");
    // Stands for the count a previous loop kept beside the program copy; a new set-up has to start
    // without it.
    test::write_text(m.loop_dir() / "UpdateLoop" / "restart_count.txt", "4");
    test::write_text(m.desktop / "stopUpdateLoop.bat", "echo changed");
    test::write_text(m.loop_dir() / "stop.flag", "");
    const auto second = core::run_update_loop_setup();
    ASSERT_TRUE(second.first) << second.second;
    // The log keeps growing, and each set-up makes two cmd.exe calls, so the second run is
    // complete at 4.
    m.wait_for_start(4);
    EXPECT_EQ(test::read_text(m.loop_dir() / "runUpdates.bat"), "rem runUpdates.bat\r\n");
    EXPECT_EQ(test::read_text(m.desktop / "stopUpdateLoop.bat"), "rem stopUpdateLoop.bat\r\n");
    EXPECT_FALSE(fs::exists(m.loop_dir() / "UpdateLoop" / "restart_count.txt"));
    EXPECT_FALSE(fs::exists(m.loop_dir() / "stop.flag"));
    EXPECT_EQ(m.calls("schtasks").size(), 2u);
    // With /f schtasks replaces the existing task without asking; a question would have nobody to
    // answer it.
    EXPECT_EQ(m.calls("schtasks")[1].back(), "/f");
}

TEST(UpdateLoopSetup, TheProgramFolderIsCopiedOnlyWhenItHoldsJustTheProgramAndWithoutItsLinks)
{
    {
        // Started from a folder full of other things: no copy, no task.
        SetupMachine m;
        fs::create_directories(m.app / "many");
        for (int i = 0; i < 5001; ++i)
            test::write_text(m.app / "many" / (std::to_string(i) + ".txt"), "");
        const auto [ok, message] = core::run_update_loop_setup();
        EXPECT_FALSE(ok);
        EXPECT_NE(message.find("start VoradoRiva from a folder of its own"), std::string::npos) << message;
        EXPECT_TRUE(m.calls("schtasks").empty());
        EXPECT_TRUE(m.cmd_lines().empty());
    }
    // A link in the program's folder is not followed into what it names.
    SetupMachine m;
    fs::create_directories(m.dir / "elsewhere");
    test::write_text(m.dir / "elsewhere" / "secret.txt", "not the program's");
    std::error_code ec;
    fs::create_directory_symlink(m.dir / "elsewhere", m.app / "linked", ec);
    if (!ec)
        fs::create_symlink(m.dir / "elsewhere" / "secret.txt", m.app / "secret.txt", ec);
    if (ec)
        GTEST_SKIP() << "no symbolic link can be made here (Wine makes none; Windows only with the right to): "
                     << ec.message();
    ASSERT_TRUE(core::run_update_loop_setup().first);
    m.wait_for_start(2);
    const fs::path copy = m.loop_dir() / "UpdateLoop" / "App";
    EXPECT_TRUE(fs::exists(copy / "voradoriva_media.dll"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "linked")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "secret.txt")));
}

TEST(UpdateLoopSetup, LoopFolderWithoutProgramDataIsOnDriveC)
{
    test::ScopedEnv unset("PROGRAMDATA", std::nullopt);
    const auto paths = core::update_loop_paths("C:\\Users\\tech\\Desktop");
    EXPECT_EQ(paths.installed_loop, "C:\\VoradoRiva\\runUpdates.bat");
    EXPECT_EQ(paths.stop_flag, "C:\\VoradoRiva\\stop.flag");
    EXPECT_EQ(paths.program_copy, "C:\\VoradoRiva\\UpdateLoop\\App\\VoradoRiva.exe");
    EXPECT_EQ(paths.installed_stop, "C:\\Users\\tech\\Desktop\\stopUpdateLoop.bat");
}
