/*
 * Runs real child processes through run_captured, start_process and start_detached, and checks the
 * Windows argument quoting as plain string work. Each child that starts is the test helper, whose
 * arguments are a script of actions carried out in order, so one run can print, read a variable
 * and choose its exit code. The tests then compare the captured streams, the exit code and the
 * timeout flag. Environment variables and the current folder belong to the whole process, so tests
 * that change them also put them back.
 */
#include "core/paths.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace voradoriva;
using namespace std::chrono_literals;

namespace {
// The working folder is filled in here because a start without one is refused; callers change just
// the fields their case is about.
platform::ProcessOptions helper(std::vector<std::string> actions)
{
    platform::ProcessOptions options;
    options.program = test::helper_path();
    options.working_dir = platform::child_working_dir();
    options.args = std::move(actions);
    return options;
}
}  // namespace

TEST(Process, PipesNullDeviceAndExitCodes)
{
    // The helper ends each printed text with a newline, so "out" comes back as "out\n". Different
    // texts on the two streams would show up a mix-up or a merge.
    auto run = platform::run_captured(helper({"print", "out", "eprint", "err", "exit", "3"}));
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_EQ(run->out, "out\n");
    EXPECT_EQ(run->err, "err\n");
    EXPECT_EQ(run->exit_code, 3u);

    auto options = helper({"print", "gone", "exit", "0"});
    // The child still prints "gone", but with stdout on the null device nothing may reach the
    // capture.
    options.stdout_mode = platform::StreamMode::Null;
    run = platform::run_captured(options);
    EXPECT_EQ(run->out, "");
}

TEST(Process, ExitCodeAbove2To31IsUnsigned)
{
    test::TempDir codes;
    test::ScopedEnv env("VORADORIVA_EXIT_CODE_DIR", codes.str());
    // 0x8A150014 is 2316632084; read as a signed 32-bit number it would be -1978335212. A POSIX
    // exit status keeps just the low 8 bits, here 0x14 or 20, so it could not carry this value by
    // itself.
    auto run = platform::run_captured(helper({"exit", "0x8A150014"}));
    EXPECT_EQ(run->exit_code, 2316632084u);
}

TEST(Process, ChildrenInheritEnvironmentSetLater)
{
    // Non-ASCII too: on Windows the value must not pass through the ANSI code page.
    test::ScopedEnv env("VR_TEST_INHERITED", "value-42 \xC3\xBC\xE2\x82\xAC");
    auto run = platform::run_captured(helper({"env", "VR_TEST_INHERITED"}));
    EXPECT_EQ(run->out, "value-42 \xC3\xBC\xE2\x82\xAC\n");
}

// Variables given for one child reach that child only; an empty value keeps
// an inherited one away from it.
TEST(Process, EnvironmentForOneChildOnly)
{
    test::ScopedEnv inherited("VR_TEST_DROPPED", "inherited");
    test::ScopedEnv replaced("VR_TEST_REPLACED", "inherited");
    // Each env action prints one line, so the expected output lists the four variables in this
    // order.
    auto options = helper({"env", "VR_TEST_ONLY_CHILD", "env", "VR_TEST_REPLACED", "env", "VR_TEST_DROPPED", "env",
                           "VR_TEST_INHERITED_TOO"});
    options.environment = {
        {"VR_TEST_ONLY_CHILD", "key \xC3\xBC"}, {"VR_TEST_REPLACED", "given"}, {"VR_TEST_DROPPED", ""}};
    // Set after the options are built but before the start: the child must see it, so the parent's
    // environment has to be taken at the start, not when the options are made.
    test::ScopedEnv kept("VR_TEST_INHERITED_TOO", "kept");
    auto run = platform::run_captured(options);
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_EQ(run->out, "key \xC3\xBC\ngiven\n<unset>\nkept\n");
    EXPECT_FALSE(platform::get_env("VR_TEST_ONLY_CHILD"));
    EXPECT_EQ(platform::get_env("VR_TEST_REPLACED"), "inherited");

    // A later child without them sees the parent's environment.
    run = platform::run_captured(helper({"env", "VR_TEST_ONLY_CHILD", "env", "VR_TEST_DROPPED"}));
    EXPECT_EQ(run->out, "<unset>\ninherited\n");
}

TEST(Process, TimeoutKillsTheWholeTree)
{
    auto start = std::chrono::steady_clock::now();
    auto options = helper({"linger", "30000", "hang"});
    options.use_job = true;  // also reaches the grandchild where taskkill /T is missing (Wine)
    // "hang" does not end by itself, so the run returns through the 300 ms limit. The 10 s bound
    // below leaves room for a slow machine.
    auto run = platform::run_captured(options, 300ms);
    EXPECT_TRUE(run->timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(Process, MissingProgramFailsToStart)
{
    platform::ProcessOptions options;
    options.program = "vr-no-such-tool-xyz";
    options.working_dir = platform::child_working_dir();
    // A failed start comes back as an empty result with a message, not as a running child with an
    // odd exit code.
    auto started = platform::start_process(options);
    EXPECT_FALSE(started);
    EXPECT_FALSE(started.error_message().empty());
}

// A child never inherits our current folder: it starts where it is told, and
// without a folder it does not start at all.
TEST(Process, ChildrenStartOnlyInTheFolderTheyAreGiven)
{
    test::TempDir planted;
    const auto old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(planted.path());
    auto run = platform::run_captured(helper({"cwd"}));
    // Put back before the first ASSERT, which leaves the test at once on failure: the process
    // would otherwise stay in a folder that TempDir is about to remove.
    std::filesystem::current_path(old_cwd);
    ASSERT_TRUE(run.has_value()) << run.error_message();
    // The printed line end, "\n" or "\r\n", is not part of the path and would make the comparison
    // below look for another folder.
    while (!run->out.empty() && (run->out.back() == '\n' || run->out.back() == '\r'))
        run->out.pop_back();
    // equivalent() asks whether both paths lead to the same folder, so a link or another spelling
    // of it does not fail the test.
    EXPECT_TRUE(std::filesystem::equivalent(core::to_path(run->out), core::to_path(platform::child_working_dir())))
        << run->out;

    auto options = helper({"exit", "0"});
    options.working_dir.clear();
    const auto started = platform::start_process(options);
    EXPECT_FALSE(started);
    EXPECT_NE(started.error_message().find("no working folder"), std::string::npos) << started.error_message();
    const auto detached = platform::start_detached(options);
    EXPECT_FALSE(detached);
    EXPECT_NE(detached.error_message().find("no working folder"), std::string::npos) << detached.error_message();
}

TEST(CommandLine, QuotingFollowsMsvcrtRules)
{
    struct Case {
        std::string arg, quoted;
    };
    // Backslashes matter only before a double quote: there they are doubled, and one more escapes
    // the quote, so the two in a\\"b become five. A trailing backslash is doubled only when a
    // closing quote follows it, which is why the path without a blank stays as it is.
    for (const auto& c : std::vector<Case>{
             {"plain", "plain"},
             {"", "\"\""},
             {"with blank", "\"with blank\""},
             {"say \"hi\"", "\"say \\\"hi\\\"\""},
             {"C:\\dir with blank\\", "\"C:\\dir with blank\\\\\""},
             {"C:\\no_blank\\", "C:\\no_blank\\"},
             {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
             {"tab\there", "\"tab\there\""},
             {"\xC3\x9Cml\xC3\xA4ut", "\xC3\x9Cml\xC3\xA4ut"},
         })
        EXPECT_EQ(platform::quote_windows_argument(c.arg), c.quoted) << c.arg;
    EXPECT_EQ(platform::build_windows_command_line("C:\\Program Files\\x.exe", {"a b", "c"}),
              "\"C:\\Program Files\\x.exe\" \"a b\" c");
}

TEST(Process, CapturedRunEndsSoonAfterExitWhenAGrandchildHoldsThePipe)
{
    auto start = std::chrono::steady_clock::now();
    // The lingering grandchild can keep the write end of the pipe open after the child has exited,
    // so waiting for end of file would last as long as the grandchild. No limit is passed, hence
    // timed_out must stay false.
    auto run = platform::run_captured(helper({"print", "done", "linger", "30000", "exit", "0"}));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run->out, "done\n");
    EXPECT_EQ(run->exit_code, 0u);
    EXPECT_FALSE(run->timed_out);
    EXPECT_LT(took, 15s);
}
