#pragma once

#include "platform/process.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace voradoriva::core {

constexpr std::size_t STREAM_CHUNK_SIZE = 4096;
constexpr std::size_t MAX_BUFFERED_BYTES = 2097152;
constexpr std::size_t MAX_LIVE_CHARS = 4000;
constexpr std::chrono::milliseconds TICK_INTERVAL{1000};
constexpr std::chrono::milliseconds DRAIN_TIMEOUT{5000};

// A thread-safe one-shot event (a step's skip, a run's cancel): set once from
// any thread, never reset.
class OneShotEvent {
public:
    // True for the call that set it, false when it was already set.
    bool set();
    bool is_set() const { return m_set.load(); }
    // True once set; false when `timeout` passed first.
    bool wait_for(std::chrono::milliseconds timeout) const;

private:
    std::atomic<bool> m_set{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
};

using SkipSignal = OneShotEvent;

struct TaskOutcome {
    std::uint32_t returncode = 0;  // as Windows reports it (0x8A150014 = 2316632084)
    std::string stdout_bytes;      // the head of the stream, at most MAX_BUFFERED_BYTES
    std::string stderr_bytes;
    bool skipped = false;
    double elapsed = 0.0;           // seconds
    bool stdout_truncated = false;  // bytes dropped, or the pipe was held open
    bool stderr_truncated = false;
};

// Which of the child's streams are pipes (a detached step has none).
struct PipedStreams {
    bool out = true;
    bool err = true;
};

// Where the runner reports, always from the thread that called it.
struct TaskRunnerView {
    // Every tick: elapsed "12s" and, for a step with an output panel whose
    // buffers grew, the live tail. At the end once more with "12.3s" and the tail if it grew since.
    std::function<void(const std::string& elapsed, const std::optional<std::string>& output)> on_tick;
    bool has_output_panel = true;
    // The step log; empty means log_step.
    std::function<void(const std::string& line)> log_line;
    // The tree went quiet for the hang time (true) or became active again (false).
    std::function<void(bool hung)> on_hang;
};

struct RunnerTimings {
    std::chrono::milliseconds tick_interval = TICK_INTERVAL;
    std::chrono::milliseconds drain_timeout = DRAIN_TIMEOUT;
    // No output and no processor time for this long calls on_hang; zero watches nothing.
    std::chrono::milliseconds hang_after{0};
};

// Supervises a started child until it has exited and its pipes are drained
// (or held open past the drain time). Skip kills the whole tree. Throws only
// what the view throws, after ending the child and its readers.
TaskOutcome run_task_process(platform::Process& process, const PipedStreams& streams, const SkipSignal& skip,
                             const TaskRunnerView& view, const RunnerTimings& timings = {});

// The live panel's text: each buffer decoded whole, trimmed, the non-empty
// ones joined with a line feed (standard output first), the last `max_chars`.
std::string render_live_output(std::string_view out, std::string_view err, std::size_t max_chars = MAX_LIVE_CHARS);

// "12s" while running, "12.3s" at the end.
std::string format_tick_elapsed(double seconds);
std::string format_final_elapsed(double seconds);

}  // namespace voradoriva::core
