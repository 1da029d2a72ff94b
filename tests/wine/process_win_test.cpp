/*
 * Starts real child processes through the platform code and checks what reaches them (arguments,
 * console, handles, environment) and what comes back (output, exit codes, processor time). Most
 * children are the helper program, which works through its command words in order, so "spawn FILE
 * hang" makes a parent and a grandchild that both stay. Ids of processes the test did not start
 * itself travel through pid files, which must be waited for before use. Tests that change the
 * working directory or leave processes running restore or end them before a check can return
 * early.
 */
#include "platform/environment.h"
#include "wine_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <optional>

using namespace voradoriva;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Win32CommandLine, HostileArgumentsRoundTripThroughCommandLineToArgvAndTheCrt)
{
    const std::vector<std::string> args = {
        "plain",
        "with blank",
        "",
        "say \"hi\"",
        "trailing\\",
        "C:\\dir with blank\\",
        "a\\\\\"b",
        "tab\there",
        "line\nbreak",
        "\"",
        "\\\\server\\share\\",
        "two  blanks",
        "%PATH%",
        "a&b|c<d>e^f",
        "\xC3\x9C"
        "ml\xC3\xA4ut \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC",
        "-",
        "/c",
        "\"\"",
    };
    // argv[0] with a blank takes its own quoting rule.
    test::TempDir dir;
    fs::path copy = dir / "dir with blank" / "win helper.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(test::win_helper(), copy);
    std::vector<std::string> all = {"argv"};
    all.insert(all.end(), args.begin(), args.end());
    auto run = platform::run_captured(test::options_for(test::utf8_of(copy), all));
    ASSERT_TRUE(run.has_value()) << run.error_message();
    // JSON writes the line break inside an argument as an escape, so the first raw newline is the
    // one between the two arrays.
    auto newline = run->out.find('\n');
    ASSERT_NE(newline, std::string::npos) << run->out;
    // With exceptions turned off, output that is not JSON gives a discarded value, which fails the
    // comparison below instead of throwing.
    auto by_shell = nlohmann::json::parse(run->out.substr(0, newline), nullptr, false);
    auto by_crt = nlohmann::json::parse(run->out.substr(newline + 1), nullptr, false);
    // The helper leaves out only argv[0], so its own command word "argv" is expected back as the
    // first element.
    std::vector<std::string> expected = all;
    EXPECT_EQ(by_shell, nlohmann::json(expected)) << "CommandLineToArgvW";
    EXPECT_EQ(by_crt, nlohmann::json(expected)) << "C runtime";
}

TEST(Win32Process, ChildConsoleWithNoWindowFlagAndHiddenConsole_WineGivesHiddenConsoleChildrenNone)
{
    auto no_window = platform::run_captured(test::options_for(test::win_helper(), {"console"}));
    EXPECT_EQ(no_window->out.rfind("console ", 0), 0u) << no_window->out;

    auto hidden = platform::run_captured(
        test::options_for(test::win_helper(), {"console"}, platform::ConsoleMode::HiddenConsole));
    // Both conditions are needed: the same output on real Windows must go on to fail the check
    // below.
    if (test::running_on_wine() && hidden->out == "no console\n")
        GTEST_SKIP() << "Wine gives a child started with STARTF_USESHOWWINDOW/SW_HIDE no console; "
                        "Windows gives it a hidden one";
    EXPECT_EQ(hidden->out.rfind("console ", 0), 0u) << hidden->out;
}

namespace {
// An inheritable pipe such as another thread might be setting up for its own
// child at this moment. Says whether `start` made a child that holds it: then
// the pipe would not report its end while that child lives.
template <typename Start>
bool child_inherits_foreign_pipe(Start start)
{
    // TRUE makes both pipe ends inheritable, so any child started with plain inheritance gets a
    // copy of each.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inherit, 0))
        return false;
    // The child has to start while write_end is still open here. Once this process closes its own
    // copy, a write end can survive only in the child.
    auto stop = start();
    ::CloseHandle(write_end);
    DWORD available = 0;
    // The peek fails with a broken pipe when no write handle is left, so success on an empty pipe
    // means that the child holds one.
    bool still_open = ::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr);
    // Only now may the child end: its exit would close an inherited copy and hide it from the
    // peek.
    stop();
    ::CloseHandle(read_end);
    return still_open;
}
}  // namespace

TEST(Win32Process, OnlyTheListedHandlesReachTheChild)
{
    // Plain handle inheritance leaks the pipe: the check can see a leak.
    EXPECT_TRUE(child_inherits_foreign_pipe([] {
        // CreateProcessW may write into the command line buffer, so it has to be a modifiable
        // string and not a literal.
        std::wstring line = L"\"" + test::path_of(test::win_helper()).wstring() + L"\" hang";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
        ::CloseHandle(pi.hThread);
        // pi is captured by value because the returned function runs after this scope is gone.
        return [pi] {
            ::TerminateProcess(pi.hProcess, 1);
            ::WaitForSingleObject(pi.hProcess, 5000);
            ::CloseHandle(pi.hProcess);
        };
    }));
    EXPECT_FALSE(child_inherits_foreign_pipe([] {
        // Shared ownership keeps the Process object until the returned function has run, so the
        // child is still there during the peek.
        auto child = std::make_shared<core::Expected<std::unique_ptr<platform::Process>>>(
            platform::start_process(test::options_for(test::win_helper(), {"hang"})));
        EXPECT_TRUE(*child) << child->error_message();
        return [child] {
            if (*child)
                (**child)->terminate();
        };
    }));
}

TEST(Win32Process, ExitCodesAreUnsigned32Bit)
{
    // 0x8A150014 has its top bit set and would turn negative in a signed int; 2316632084 is the
    // same bits read as unsigned. 259 is also the value Windows reports for a process that is
    // still running, so it must come through as a real exit code.
    for (auto [code, expected] :
         {std::pair{"0x8A150014", 2316632084u}, std::pair{"0xFFFFFFFF", 4294967295u}, std::pair{"259", 259u}}) {
        auto run = platform::run_captured(test::options_for(test::win_helper(), {"exit", code}));
        EXPECT_EQ(run->exit_code, expected) << code;
    }
}

TEST(Win32Process, FindProgramSearchesPathByDirectoryThenPathext)
{
    test::TempDir a, b, cwd;
    test::write_text(a / "vrtool.cmd", "@exit /b 0\r\n");
    test::write_text(a / "notes.txt", "not a program");
    fs::create_directories(a / "dirtool.exe");
    fs::copy_file(test::win_helper(), b / "vrtool.exe");
    fs::copy_file(test::win_helper(), b / "other.exe");
    fs::copy_file(test::win_helper(), cwd / "cwdtool.exe");
    // The second entry is quoted to cover that form. The former PATH stays at the end, so the
    // search goes on beyond the test folders.
    test::ScopedEnv path("PATH", a.str() + ";\"" + b.str() + "\";" + platform::get_env("PATH").value_or(""));
    test::ScopedEnv pathext("PATHEXT", ".COM;.EXE;.BAT;.CMD");
    auto old_cwd = fs::current_path();
    // The checks up to the restore are EXPECTs, which do not return, so the old directory is set
    // again before the temporary folders are removed. Windows does not remove a folder that is a
    // process's current one.
    fs::current_path(cwd.path());

    auto same = [](const std::string& found, const fs::path& expected) {
        // equivalent compares the files themselves, so differences in letter case or path spelling
        // do not matter.
        return !found.empty() && fs::equivalent(test::path_of(found), expected);
    };
    // .CMD comes last in PATHEXT and b holds an .exe of that name, yet a is listed first: folder
    // order outranks extension order.
    EXPECT_TRUE(same(platform::find_program("vrtool"), a / "vrtool.cmd")) << "first directory wins";
    EXPECT_TRUE(same(platform::find_program("VRTOOL.EXE"), b / "vrtool.exe"));
    EXPECT_TRUE(same(platform::find_program("other"), b / "other.exe")) << "quoted PATH entry";
    EXPECT_EQ(platform::find_program("notes"), "");
    // Giving the full name does not help, since .txt is not in PATHEXT.
    EXPECT_EQ(platform::find_program("notes.txt"), "");
    // The name and extension fit, but dirtool.exe is a folder.
    EXPECT_EQ(platform::find_program("dirtool"), "");
    EXPECT_EQ(platform::find_program("cwdtool"), "") << "the working directory is not searched";
    EXPECT_TRUE(same(platform::find_program(".\\cwdtool"), cwd / "cwdtool.exe")) << "explicit relative path";
    EXPECT_TRUE(same(platform::find_program("cmd"),
                     fs::path(platform::get_env("SystemRoot").value_or("C:\\windows")) / "system32" / "cmd.exe"));
    fs::current_path(old_cwd);
}

TEST(Win32Process, BatchFilesWithArgumentsAreRefused)
{
    test::TempDir dir;
    // cmd.exe would parse the argument again after %1 is filled in, and there & separates
    // commands: "a&calc" would echo a and then run calc.
    test::write_text(dir / "tool.cmd", "@echo %1\r\n");
    auto started = platform::start_process(test::options_for(test::utf8_of(dir / "tool.cmd"), {"a&calc"}));
    EXPECT_FALSE(started);
    EXPECT_NE(started.error_message().find("cmd.exe /c"), std::string::npos) << started.error_message();
}

// The program starts the Windows tools from the system folder, and its
// children start there: a copy planted first on PATH or in our own current
// folder is never the one that runs.
TEST(Win32Process, WindowsToolsComeFromTheSystemFolder)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    ASSERT_GT(::GetSystemDirectoryW(buffer, MAX_PATH + 1), 0u);
    const fs::path system32(buffer);
    // Held in an optional so that the override can be ended by reset() before the checks, not only
    // when the test returns.
    std::optional<platform::Seam<bool>::Override> real_tools;
    real_tools.emplace(platform::system_tools_from_path_seam(), false);
    const struct {
        const char* tool;
        fs::path expected;
    } cases[] = {
        {"cmd.exe", system32 / "cmd.exe"},
        {"schtasks", system32 / "schtasks.exe"},
        {"powershell", system32 / "WindowsPowerShell" / "v1.0" / "powershell.exe"},
        {"powershell.exe", system32 / "WindowsPowerShell" / "v1.0" / "powershell.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::path_of(platform::system_tool(c.tool)), c.expected) << c.tool;
    EXPECT_EQ(test::path_of(platform::child_working_dir()), system32);

    test::TempDir planted;
    test::install_standin(planted.path(), "cmd", {"record", test::utf8_of(planted / "ran.log")});
    test::ScopedPath path(planted.path());
    const auto old_cwd = fs::current_path();
    fs::current_path(planted.path());
    // cd without an argument prints the current folder, so the output tells where the child was
    // started.
    auto options = test::options_for(platform::system_tool("cmd.exe"), {"/d", "/c", "cd"});
    options.raw_command_line = true;
    const auto run = platform::run_captured(options, 60s);
    // Folder and override are put back before the ASSERT, which would leave the test early on a
    // failed run.
    fs::current_path(old_cwd);
    real_tools.reset();
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_FALSE(fs::exists(planted / "ran.log"));
    EXPECT_TRUE(fs::equivalent(test::path_of(run->out.substr(0, run->out.find_first_of("\r\n"))), system32))
        << run->out;
}

namespace {
// Runs a child in a job that starts a hanging grandchild and exits at once,
// then either kills the tree or just lets go of the child. Says whether the
// orphaned grandchild has ended afterwards; nothing if it never started.
std::optional<bool> orphan_ends(bool kill_tree)
{
    test::TempDir dir;
    auto pid_file = dir / "grandchild.pid";
    // The helper starts the grandchild, writes its id and then exits with 0, so the grandchild is
    // an orphan by the time wait() returns.
    auto options = test::options_for(test::win_helper(), {"spawn", test::utf8_of(pid_file), "exit", "0"});
    options.use_job = true;
    auto child = platform::start_process(options);
    if (!child || !(*child)->wait(20s))
        return std::nullopt;
    auto grandchild = test::wait_for_pid_file(pid_file);
    if (!grandchild)
        return std::nullopt;
    if (kill_tree)
        (*child)->kill_tree();
    // If the job were set to kill on close, the grandchild would end here even without
    // kill_tree().
    child->reset();  // closes the job handle
    // An expected end gets up to 10 s. An expected survivor is watched for 500 ms, as that case
    // has to sit out the full time.
    bool ended = test::process_ends(*grandchild, kill_tree ? 10s : 500ms);
    // Without this the survivor of the case without kill_tree() would hang forever.
    test::kill_pid(*grandchild);
    return ended;
}
}  // namespace

TEST(Win32Process, TheJobEndsAnOrphanedGrandchildOnlyWhenTheTreeIsKilled)
{
    // An empty result, from a child or grandchild that never started, equals neither true nor
    // false and so fails both checks.
    EXPECT_EQ(orphan_ends(true), std::optional<bool>(true));
    // No kill-on-close: what a script leaves running on purpose survives a normal end.
    EXPECT_EQ(orphan_ends(false), std::optional<bool>(false));
}

TEST(Win32Process, KillTreeWithoutJobUsesTaskkillTree_WineTaskkillLacksT)
{
    // For a process that does not exist taskkill reports the same with and
    // without /T, unless it rejects the switch (Wine's does).
    auto with_t = platform::run_captured(test::options_for("taskkill", {"/F", "/T", "/PID", "999999"}));
    auto without_t = platform::run_captured(test::options_for("taskkill", {"/F", "/PID", "999999"}));
    if (test::running_on_wine() && with_t->exit_code != without_t->exit_code)
        GTEST_SKIP() << "Wine's taskkill rejects /T (exit " << with_t->exit_code << "); only the job reaches the tree";

    test::TempDir dir;
    auto pid_file = dir / "grandchild.pid";
    // use_job is not set here, so kill_tree() has to reach the grandchild without a job asked for.
    auto child = platform::start_process(
        test::options_for(test::win_helper(), {"spawn", test::utf8_of(pid_file), "hang"}));
    ASSERT_TRUE(child) << child.error_message();
    auto grandchild = test::wait_for_pid_file(pid_file);
    ASSERT_TRUE(grandchild);
    (*child)->kill_tree();
    EXPECT_TRUE((*child)->wait(10s));
    bool ended = test::process_ends(*grandchild, 10s);
    test::kill_pid(*grandchild);
    EXPECT_TRUE(ended);
}

TEST(Win32Process, ClosePipesReleasesReadersBlockedByALingeringGrandchild)
{
    test::TempDir dir;
    auto pid_file = dir / "lingering.pid";
    test::ScopedEnv helper("VR_WIN_HELPER", test::win_helper());
    test::ScopedEnv pid("VR_PID_FILE", test::utf8_of(pid_file));
    auto options = test::options_for("cmd.exe", {"/c", test::utf8_of(test::bat_fixture("leave_running.bat"))},
                                     platform::ConsoleMode::HiddenConsole);
    options.use_job = true;
    auto child = platform::start_process(options);
    ASSERT_TRUE(child) << child.error_message();
    auto& p = **child;
    // The flag is atomic because it is read while the reader may still be running. out is a plain
    // string and may be read only after join().
    std::atomic<bool> reader_done{false};
    std::string out;
    std::thread reader([&] {
        char buf[4096];
        // A count of 0 ends the loop, be it from the end of the pipe or from close_pipes().
        while (std::size_t n = p.read_stdout(buf, sizeof buf))
            out.append(buf, n);
        reader_done = true;
    });
    // stderr is drained on its own thread, since a child that fills an unread pipe would block and
    // never exit.
    std::thread err_reader([&] {
        char buf[4096];
        while (p.read_stderr(buf, sizeof buf)) {
        }
    });
    auto code = p.wait(20s);
    auto grandchild = test::wait_for_pid_file(pid_file);
    // Gives the reader time to finish if the pipe had ended with the script; only then does a
    // reader that is not done prove anything.
    std::this_thread::sleep_for(500ms);
    bool blocked = !reader_done;  // the grandchild still holds the write end

    // The time covers closing the pipes and both joins, so one reader that stays stuck is enough
    // to break the 2 s limit.
    auto start = std::chrono::steady_clock::now();
    p.close_pipes();
    reader.join();
    err_reader.join();
    auto took = std::chrono::steady_clock::now() - start;
    p.kill_tree();
    bool ended = grandchild && test::process_ends(*grandchild, 10s);
    if (grandchild)
        test::kill_pid(*grandchild);

    // The ASSERTs wait until both threads are joined: returning early with a joinable std::thread
    // would terminate the whole test program.
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    ASSERT_TRUE(grandchild);
    EXPECT_NE(out.find("started"), std::string::npos) << out;
    EXPECT_TRUE(blocked);
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(ended) << "the job ends what the script left behind";
}

TEST(Win32Process, StartDetachedRunsOnItsOwn)
{
    test::TempDir dir;
    auto pid_file = dir / "detached.pid";
    for (auto mode : {platform::ConsoleMode::NoWindow, platform::ConsoleMode::HiddenConsole}) {
        // Removes the id of the previous mode, which the wait below would otherwise take for the
        // new one. A missing file is no error on the first pass.
        std::filesystem::remove(pid_file);
        const auto done = platform::start_detached(
            test::options_for(test::win_helper(), {"pid", test::utf8_of(pid_file)}, mode));
        ASSERT_TRUE(done) << done.error_message();
        auto pid = test::wait_for_pid_file(pid_file);
        ASSERT_TRUE(pid);
        // After writing its id the helper has no command words left and returns, so nobody has to
        // end it.
        EXPECT_TRUE(test::process_ends(*pid, 10s));
    }
    auto done = platform::start_detached(test::options_for("vr-no-such-program", {}));
    EXPECT_FALSE(done);
    EXPECT_NE(done.error_message().find("vr-no-such-program"), std::string::npos);
}

TEST(Win32Process, AControlCharacterInAVariableStartsNoChild)
{
    using namespace std::string_literals;
    // An environment block is a row of NUL-terminated name=value entries, so a NUL inside a value
    // would begin a new entry. The s suffix keeps the text behind \0, which a plain literal would
    // lose on conversion to std::string.
    const struct {
        const char* name;
        std::string value;
        bool starts;
    } cases[] = {
        {"clean", "abc", true},
        {"NUL", "abc\0INJECTED_BY_KEYSET=1"s, false},
        {"line break", "abc\r\nINJECTED_BY_KEYSET=1", false},
        {"escape", "abc\x1b[2J", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = test::options_for("cmd.exe", {"/c", "set"});
        options.environment = {{"VR_KEY_PROBE", c.value}};
        auto run = platform::run_captured(options, 20s);
        EXPECT_EQ(run.has_value(), c.starts) << run.error_message();
        if (run) {
            // cmd's own listing shows a variable that a split entry made up.
            EXPECT_EQ(run->out.find("INJECTED_BY_KEYSET"), std::string::npos) << run->out;
            // The line break after abc shows that the value arrived whole, with nothing added.
            if (c.starts)
                EXPECT_NE(run->out.find("VR_KEY_PROBE=abc\r\n"), std::string::npos) << run->out;
        } else {
            EXPECT_NE(run.error_message().find("VR_KEY_PROBE holds a control character"), std::string::npos)
                << run.error_message();
            EXPECT_EQ(run.error_message().find("abc"), std::string::npos) << "the value must stay out of the error";
        }
    }
}

TEST(Win32Process, TreeProcessorTimeCountsBusyTimeAndStandsStillWhileTheTreeSleeps)
{
    for (bool job : {true, false}) {
        SCOPED_TRACE(job ? "job accounting" : "process times");
        // 400 ms of busy work give the clock something to count; the sleep after it uses no
        // processor time.
        auto options = test::options_for(test::win_helper(), {"spin", "400", "hang"});
        options.use_job = job;
        auto child = platform::start_process(options);
        ASSERT_TRUE(child) << child.error_message();
        // Leaves about 800 ms beyond the spin for a slow process start.
        std::this_thread::sleep_for(1200ms);  // the spin is over, the child sleeps
        const auto first = (*child)->tree_processor_time();
        std::this_thread::sleep_for(400ms);
        const auto second = (*child)->tree_processor_time();
        (*child)->kill_tree();
        // Checked only after kill_tree(), so that a failure here leaves no sleeping child behind.
        ASSERT_TRUE(first && second);
        EXPECT_GT(*first, 0ms);
        // Exact equality is meant: any growth over the 400 ms pause would be time the sleeping
        // tree did not use.
        EXPECT_EQ(*first, *second);
    }
}

TEST(Win32Process, JobAccountingKeepsTheTimeOfAnEndedChild)
{
    // Unlike the sleeping child above, this one exits after its spin, so no live process is left
    // to ask.
    auto options = test::options_for(test::win_helper(), {"spin", "400", "exit", "0"});
    options.use_job = true;
    auto child = platform::start_process(options);
    ASSERT_TRUE(child) << child.error_message();
    ASSERT_TRUE((*child)->wait(20s));
    // Read after the exit on purpose: a job keeps the time of its ended processes in its totals,
    // so the 400 ms of work must still show.
    const auto spent = (*child)->tree_processor_time();
    ASSERT_TRUE(spent);
    EXPECT_GT(*spent, 0ms);
}
