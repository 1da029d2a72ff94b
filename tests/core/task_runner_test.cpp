/*
 * Checks how the runner follows a child process: it reads the output pipes, reports ticks, reacts
 * to a skip and returns the outcome. Each process test starts a helper program with a list of
 * actions, hands it to the runner with a recorder as the view, and then compares the outcome with
 * the recorded ticks and log lines. Many checks depend on time, so the helper's delays, the tick
 * interval and the drain limit must be changed together. The last test covers the rendering of the
 * live panel without a process.
 */
#include "core/task_runner.h"
#include "support_env.h"
#include "support_oem.h"

#include "core/console_decode.h"

#include <gtest/gtest.h>

#include <thread>

using namespace voradoriva;
using voradoriva::test::OemPage;
using namespace std::chrono_literals;

namespace {

// The stream flags must match how the process was started, because they tell the runner which
// pipes exist to be read.
struct Started {
    std::unique_ptr<platform::Process> process;
    core::PipedStreams streams;
};

Started start_helper(std::vector<std::string> actions, bool pipes = true)
{
    platform::ProcessOptions options;
    options.program = test::helper_path();
    options.working_dir = platform::child_working_dir();
    options.args = std::move(actions);
    options.use_job = true;
    if (!pipes)
        options.stdout_mode = options.stderr_mode = platform::StreamMode::Null;
    auto started = platform::start_process(options);
    EXPECT_TRUE(started) << started.error_message();
    return {started ? std::move(*started) : nullptr, {pipes, pipes}};
}

// Keeps what the runner reports. The callbacks hold a pointer to this object, so it must stay in
// place until the run is over.
struct Recorder {
    std::vector<std::pair<std::string, std::optional<std::string>>> ticks;
    std::vector<std::string> log;
    core::TaskRunnerView view(bool panel = true)
    {
        core::TaskRunnerView v;
        v.has_output_panel = panel;
        // An empty optional means that the time moved on but the panel text was not refreshed.
        v.on_tick = [this](const std::string& elapsed, const std::optional<std::string>& out) {
            ticks.emplace_back(elapsed, out);
        };
        v.log_line = [this](const std::string& line) { log.push_back(line); };
        return v;
    }
    std::size_t outputs() const
    {
        return static_cast<std::size_t>(
            std::count_if(ticks.begin(), ticks.end(), [](const auto& t) { return t.second.has_value(); }));
    }
};

// A tick every 100 ms, and up to 5000 ms for the pipes to close after the process has ended.
const core::RunnerTimings kFast{100ms, 5000ms};

// The technician's click, from another thread.
std::jthread press_later(core::SkipSignal& skip, std::chrono::milliseconds delay)
{
    // The thread uses the signal by reference, and std::jthread joins when destroyed. Callers
    // therefore declare the signal before the thread, so that the thread is finished before the
    // signal goes away.
    return std::jthread([&skip, delay] {
        std::this_thread::sleep_for(delay);
        skip.set();
    });
}

}  // namespace

TEST(TaskRunner, CarriageReturnProgressShowsWhileRunning)
{
    // The updates come 120 ms apart and the ticks every 100 ms, so several ticks fall before the
    // last update.
    auto child = start_helper({"cr", "8", "120", "eprint", "done", "exit", "0"});
    core::SkipSignal skip;
    Recorder rec;
    auto outcome = core::run_task_process(*child.process, child.streams, skip, rec.view(), kFast);
    EXPECT_EQ(outcome.returncode, 0u);
    EXPECT_FALSE(outcome.skipped);
    // Seen before the last update was written, although no line ever ended.
    bool live = false;
    for (const auto& [elapsed, out] : rec.ticks)
        live |= out && out->find("progress 1/8") != std::string::npos && out->find("8/8") == std::string::npos;
    EXPECT_TRUE(live);
    // Each update has 13 characters with its carriage return, so 26 cover the first two; the raw
    // bytes keep the returns.
    EXPECT_EQ(outcome.stdout_bytes.substr(0, 26), "progress 1/8\rprogress 2/8\r");
    EXPECT_EQ(outcome.stderr_bytes, "done\n");
    ASSERT_FALSE(rec.ticks.empty());
    EXPECT_EQ(rec.ticks.back().first.back(), 's');
    EXPECT_NE(rec.ticks.back().first.find('.'), std::string::npos);  // the final "1.0s"
}

TEST(TaskRunner, KeepsTheHeadUpToTheCapAndDrainsTheRest)
{
    struct Case {
        unsigned long long bytes;
        bool truncated;
    };
    // The limit itself still fits: exactly the cap is not truncated, one byte more is. The largest
    // case shows that the rest is read and thrown away, since otherwise the helper would block on
    // a full pipe and never exit.
    for (const auto& c : std::vector<Case>{
             {core::MAX_BUFFERED_BYTES, false}, {core::MAX_BUFFERED_BYTES + 1, true}, {3ull << 20, true}}) {
        // The sleep afterwards shows that full buffers no longer refresh the panel.
        auto child = start_helper({"bytes", std::to_string(c.bytes), "sleep", "600"});
        core::SkipSignal skip;
        Recorder rec;
        auto outcome = core::run_task_process(*child.process, child.streams, skip, rec.view(), kFast);
        EXPECT_EQ(outcome.stdout_bytes.size(), std::min<std::size_t>(c.bytes, core::MAX_BUFFERED_BYTES)) << c.bytes;
        EXPECT_EQ(outcome.stdout_truncated, c.truncated) << c.bytes;
        EXPECT_FALSE(outcome.stderr_truncated);
        EXPECT_EQ(outcome.stdout_bytes.substr(0, 80), "0000000" + std::string(72, 'x') + "\n");
        // However the bytes spread over the ticks: the panel is refreshed only
        // when the head grew (each refresh shows new text, the helper's lines
        // are numbered) and never once the head is complete (the last refresh
        // shows the whole head; the sleep's ticks stay quiet).
        std::vector<std::string> shown;
        std::size_t quiet_at_end = 0;
        for (const auto& [elapsed, out] : rec.ticks) {
            // Counts the ticks since the last refresh; each refresh sets it back to 0, so after
            // the loop it holds only the quiet ticks at the end.
            quiet_at_end = out ? 0 : quiet_at_end + 1;
            if (out) {
                EXPECT_LE(out->size(), core::MAX_LIVE_CHARS);
                EXPECT_TRUE(shown.empty() || *out != shown.back()) << c.bytes << ": a refresh without new output";
                shown.push_back(*out);
            }
        }
        ASSERT_FALSE(shown.empty()) << c.bytes;
        EXPECT_EQ(shown.back(), core::render_live_output(outcome.stdout_bytes, outcome.stderr_bytes)) << c.bytes;
        // The 600 ms sleep leaves room for about six ticks of 100 ms; asking for three allows for
        // a slow machine.
        EXPECT_GE(quiet_at_end, 3u) << c.bytes;
    }
}

TEST(TaskRunner, DetachedStepWithoutPipesStillTicks)
{
    test::TempDir codes;
    test::ScopedEnv env("VORADORIVA_EXIT_CODE_DIR", codes.str());
    auto child = start_helper({"print", "unseen", "sleep", "450", "exit", "0x8A150014"}, false);
    core::SkipSignal skip;
    Recorder rec;
    auto outcome = core::run_task_process(*child.process, child.streams, skip, rec.view(false), kFast);
    // This is 0x8A150014 as an unsigned number; a signed 32-bit result would come out negative.
    EXPECT_EQ(outcome.returncode, 2316632084u);
    EXPECT_TRUE(outcome.stdout_bytes.empty() && outcome.stderr_bytes.empty());
    EXPECT_FALSE(outcome.stdout_truncated || outcome.stderr_truncated);
    ASSERT_GE(rec.ticks.size(), 4u);
    EXPECT_EQ(rec.ticks[0].first, "0s");
    EXPECT_EQ(rec.outputs(), 0u);
}

TEST(TaskRunner, SkipEndsTheStepAndExitWinsATie)
{
    {
        auto child = start_helper({"print", "working", "hang"});
        core::SkipSignal skip;
        Recorder rec;
        auto presser = press_later(skip, 300ms);
        auto outcome = core::run_task_process(*child.process, child.streams, skip, rec.view(), kFast);
        EXPECT_TRUE(outcome.skipped);
        EXPECT_EQ(outcome.stdout_bytes, "working\n");
        EXPECT_LT(outcome.elapsed, 3.0);
    }
    {
        // Both the exit and the skip have happened when the runner first looks.
        auto child = start_helper({"exit", "3"});
        ASSERT_TRUE(child.process->wait(10s));
        core::SkipSignal skip;
        skip.set();
        Recorder rec;
        auto outcome = core::run_task_process(*child.process, child.streams, skip, rec.view(), kFast);
        EXPECT_FALSE(outcome.skipped);
        EXPECT_EQ(outcome.returncode, 3u);
    }
    {
        // Skip pressed after the exit while a grandchild still holds the pipe.
        auto child = start_helper({"print", "x", "linger-out", "900", "exit", "4"});
        core::SkipSignal skip;
        Recorder rec;
        auto presser = press_later(skip, 400ms);
        auto outcome = core::run_task_process(*child.process, child.streams, skip, rec.view(), kFast);
        EXPECT_FALSE(outcome.skipped);
        EXPECT_EQ(outcome.returncode, 4u);
        EXPECT_FALSE(outcome.stdout_truncated);  // closed within the drain time
        EXPECT_TRUE(rec.log.empty());
    }
}

TEST(TaskRunner, LingeringGrandchildCostsTheDrainTimeAndIsLogged)
{
    auto child = start_helper({"print", "started it", "linger-out", "8000", "exit", "0"});
    core::SkipSignal skip;
    Recorder rec;
    auto outcome = core::run_task_process(*child.process, child.streams, skip, rec.view(),
                                          {1000ms, core::DRAIN_TIMEOUT});
    EXPECT_EQ(outcome.returncode, 0u);
    EXPECT_GE(outcome.elapsed, 4.8);
    // The upper bound lies below the 8 seconds for which the grandchild holds the pipe, so the
    // runner gave up waiting instead of seeing it close.
    EXPECT_LT(outcome.elapsed, 7.0);
    // The flag is set although the whole text arrived: with the pipe still open, the runner cannot
    // know that the output is complete.
    EXPECT_TRUE(outcome.stdout_truncated);
    EXPECT_FALSE(outcome.stderr_truncated);
    EXPECT_EQ(outcome.stdout_bytes, "started it\n");
    EXPECT_EQ(rec.log, (std::vector<std::string>{"Warning: stdout pipe did not close after process exit - a "
                                                 "lingering child process may still be running."}));
}

TEST(TaskRunner, LivePanelJoinsTrimmedStreamsAndKeepsTheTail)
{
    EXPECT_EQ(core::render_live_output("  out\r\n", "\r\nerr \n"), "out\nerr");
    EXPECT_EQ(core::render_live_output(" \r\n", "err"), "err");
    EXPECT_EQ(core::render_live_output("out", ""), "out");
    // The limit applies to the joined text and cuts from the front: "abcdef", a newline and "xyz"
    // make 10 characters, and the last 6 are "ef", the newline and "xyz".
    EXPECT_EQ(core::render_live_output("abcdef", "xyz", 6), "ef\nxyz");
    EXPECT_EQ(core::render_live_output("abcdef", "xyz", 4), "\nxyz");
    EXPECT_EQ(core::render_live_output("abcdef", "wxyz", 3), "xyz");
    // Characters, not bytes: a UTF-16 error stream and an OEM output stream.
    OemPage oem("850");
    // The explicit length 6 keeps the zero bytes of the UTF-16 text, which would otherwise end the
    // string early. The limit of 5 is counted after decoding: two letters, the newline and two
    // umlauts, although the result takes 7 bytes in UTF-8.
    EXPECT_EQ(core::render_live_output("Ung\x81ltig", std::string("\xFF\xFE\xE4\0\xF6\0", 6), 5),
              "ig\n\xC3\xA4\xC3\xB6");
}
