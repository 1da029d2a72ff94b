#include "task_runner.h"

#include "console_decode.h"
#include "hang_watch.h"
#include "step_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace voradoriva::core {

namespace {

using Clock = std::chrono::steady_clock;

// How often the race between exit and skip is looked at.
constexpr std::chrono::milliseconds kRacePoll{20};

// Once a buffer is full its bytes are only dropped, and reads of one chunk
// then cost most of the pipe's throughput in system calls; larger reads keep
// a chatty child at full speed without changing what is kept or shown.
constexpr std::size_t kDiscardReadSize = 65536;

struct StreamBuffer {
    std::string data;
    std::uint64_t read = 0;  // every byte read, those past the cap included
    bool truncated = false;
    bool done = false;
};

// Both buffers are appended to by the pump threads and read by the ticks on
// the supervising thread, so every access goes through `mutex`.
struct SharedBuffers {
    std::mutex mutex;
    std::condition_variable pump_done;
    StreamBuffer out;
    StreamBuffer err;
};

void _pump_stream(platform::Process& process, bool is_stderr, SharedBuffers& shared, StreamBuffer& buffer,
                  std::size_t cap)
{
    try {
        std::vector<char> chunk(kDiscardReadSize);
        std::size_t read_size = STREAM_CHUNK_SIZE;
        for (;;) {
            std::size_t n = is_stderr ? process.read_stderr(chunk.data(), read_size)
                                      : process.read_stdout(chunk.data(), read_size);
            std::lock_guard lock(shared.mutex);
            if (n == 0)
                break;
            buffer.read += n;
            const std::size_t held = buffer.data.size();
            const std::size_t room = held < cap ? cap - held : 0;
            if (room > 0)
                buffer.data.append(chunk.data(), std::min(room, n));
            // Later bytes are still read, so the child never blocks on a full pipe.
            if (n > room)
                buffer.truncated = true;
            if (buffer.data.size() >= cap)
                read_size = kDiscardReadSize;
        }
    } catch (...) {
        std::lock_guard lock(shared.mutex);
        buffer.truncated = true;
    }
    std::lock_guard lock(shared.mutex);
    buffer.done = true;
    shared.pump_done.notify_all();
}

// The once-a-second refresh, run between the supervisor's waits so that every
// report comes from the calling thread.
class Ticker {
public:
    Ticker(const TaskRunnerView& view, SharedBuffers& shared, platform::Process& process, Clock::time_point start,
           const RunnerTimings& timings)
        : m_view(view), m_shared(shared), m_process(process), m_start(start), m_interval(timings.tick_interval),
          m_next(start + timings.tick_interval), m_hang(timings.hang_after, start)
    {
    }

    Clock::time_point next() const { return m_next; }

    void maybe_tick()
    {
        auto now = Clock::now();
        if (now < m_next)
            return;
        const std::string elapsed = format_tick_elapsed(std::chrono::duration<double>(now - m_start).count());
        if (m_view.on_tick)
            m_view.on_tick(elapsed, unseen_output());
        watch_activity(now);
        m_next = Clock::now() + m_interval;
    }

    void watch_activity(Clock::time_point now)
    {
        if (!m_view.on_hang)
            return;
        ActivitySample sample;
        {
            std::lock_guard lock(m_shared.mutex);
            sample.output_bytes = m_shared.out.read + m_shared.err.read;
        }
        sample.processor_time = m_process.tree_processor_time();
        const auto change = m_hang.observe(now, sample);
        if (change != HangWatch::Change::None)
            m_view.on_hang(change == HangWatch::Change::Hung);
    }

    // The panel's tail when the buffers grew since it was last rendered.
    std::optional<std::string> unseen_output()
    {
        if (!m_view.has_output_panel)
            return std::nullopt;
        std::lock_guard lock(m_shared.mutex);
        std::pair<std::size_t, std::size_t> sizes{m_shared.out.data.size(), m_shared.err.data.size()};
        if (sizes == m_last_sizes)
            return std::nullopt;
        m_last_sizes = sizes;
        return render_live_output(m_shared.out.data, m_shared.err.data);
    }

private:
    const TaskRunnerView& m_view;
    SharedBuffers& m_shared;
    platform::Process& m_process;
    Clock::time_point m_start;
    std::chrono::milliseconds m_interval;
    Clock::time_point m_next;
    std::pair<std::size_t, std::size_t> m_last_sizes{0, 0};
    HangWatch m_hang;
};

std::chrono::milliseconds until(Clock::time_point t, std::chrono::milliseconds cap)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), cap);
}

}  // namespace

bool OneShotEvent::set()
{
    std::lock_guard lock(m_mutex);
    if (m_set.exchange(true))
        return false;
    m_cv.notify_all();
    return true;
}

bool OneShotEvent::wait_for(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [this] { return m_set.load(); });
}

std::string format_tick_elapsed(double seconds) { return std::to_string(std::lround(seconds)) + "s"; }

std::string format_final_elapsed(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1fs", seconds);
    return buf;
}

std::string render_live_output(std::string_view out, std::string_view err, std::size_t max_chars)
{
    // The last characters of out + "\n" + err depend only on the last
    // characters of each, so each stream contributes just its own tail.
    const std::string a = console_output_tail(out, max_chars);
    const std::string b = console_output_tail(err, max_chars);
    if (a.empty() || b.empty())
        return a.empty() ? b : a;
    return std::string(last_chars(a + "\n" + b, max_chars));
}

TaskOutcome run_task_process(platform::Process& process, const PipedStreams& streams, const SkipSignal& skip,
                             const TaskRunnerView& view, const RunnerTimings& timings)
{
    const auto start = Clock::now();
    SharedBuffers shared;
    std::thread out_pump;
    std::thread err_pump;
    std::optional<std::uint32_t> code;
    bool skipped = false;
    bool cancel_pumps = false;
    Ticker ticker(view, shared, process, start, timings);

    auto log_line = [&view](const std::string& line) {
        if (view.log_line)
            view.log_line(line);
        else
            log_step(line);
    };

    try {
        if (streams.out)
            out_pump = std::thread(_pump_stream, std::ref(process), false, std::ref(shared), std::ref(shared.out),
                                   MAX_BUFFERED_BYTES);
        if (streams.err)
            err_pump = std::thread(_pump_stream, std::ref(process), true, std::ref(shared), std::ref(shared.err),
                                   MAX_BUFFERED_BYTES);

        // Exit against skip; when both have happened by the time we look, the
        // exit wins and the step is judged by its code.
        for (;;) {
            if ((code = process.wait(until(ticker.next(), kRacePoll))))
                break;
            if (skip.is_set()) {
                code = process.exit_code();
                skipped = !code;
                break;
            }
            ticker.maybe_tick();
        }
        if (skipped) {
            process.kill_tree();
            if (!process.exit_code())
                process.terminate();
            while (!(code = process.wait(until(ticker.next(), kRacePoll))))
                ticker.maybe_tick();
        }

        // A process the child started may still hold a pipe: wait for each
        // stream at most the drain time, standard output first.
        auto drain = [&](std::thread& pump, StreamBuffer& buffer, const char* name) {
            if (!pump.joinable())
                return false;
            const auto deadline = Clock::now() + timings.drain_timeout;
            for (;;) {
                {
                    std::unique_lock lock(shared.mutex);
                    if (buffer.done)
                        return buffer.truncated;
                    if (Clock::now() >= deadline)
                        break;
                    shared.pump_done.wait_until(lock, std::min(deadline, ticker.next()));
                    if (buffer.done)
                        return buffer.truncated;
                }
                ticker.maybe_tick();
            }
            cancel_pumps = true;
            log_line(std::string("Warning: ") + name +
                     " pipe did not close after process exit - a lingering child process may still be running.");
            return true;
        };
        TaskOutcome outcome;
        outcome.stdout_truncated = drain(out_pump, shared.out, "stdout");
        outcome.stderr_truncated = drain(err_pump, shared.err, "stderr");
        // The lingering process is left running; only our readers stop.
        if (cancel_pumps)
            process.close_pipes();
        if (out_pump.joinable())
            out_pump.join();
        if (err_pump.joinable())
            err_pump.join();

        // What the child wrote after the last refresh (often the error) still reaches the panel.
        std::optional<std::string> last_output = ticker.unseen_output();
        outcome.returncode = *code;
        outcome.skipped = skipped;
        outcome.stdout_bytes = std::move(shared.out.data);
        outcome.stderr_bytes = std::move(shared.err.data);
        outcome.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (view.on_tick)
            view.on_tick(format_final_elapsed(outcome.elapsed), last_output);
        return outcome;
    } catch (...) {
        // Never leave a child or a reader behind when supervision fails.
        if (!code && !process.exit_code()) {
            process.kill_tree();
            process.terminate();
        }
        process.close_pipes();
        if (out_pump.joinable())
            out_pump.join();
        if (err_pump.joinable())
            err_pump.join();
        throw;
    }
}

}  // namespace voradoriva::core
