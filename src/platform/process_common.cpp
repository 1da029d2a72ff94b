/*
 * Checks launch options, chooses where a system tool is started from, and runs a child to its end
 * while collecting its output. The capturing run reads each piped stream on a thread of its own
 * while the calling thread waits for the exit. Both sides share an atomic count of readers still
 * at work, which tells the waiting thread whether it must close the pipes itself before joining.
 */
#include "process.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace voradoriva::platform {

core::Expected<void> check_environment(const std::vector<std::pair<std::string, std::string>>& environment)
{
    auto control = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            // Without the cast, a UTF-8 byte such as 0xC3 is negative where char is signed, falls
            // below 0x20 and would be refused as a control character.
            return byte < 0x20 || byte == 0x7F;
        });
    };
    for (const auto& [name, value] : environment) {
        // Comes before the check that quotes the name, so no control character reaches an error
        // message.
        if (control(name))
            return core::Error{"an environment variable name holds a control character"};
        if (name.empty() || name.find('=') != std::string::npos)
            return core::Error{"not a usable environment variable name: \"" + name + "\""};
        // The value is never quoted: these variables carry service keys.
        if (control(value))
            return core::Error{"the value of the environment variable " + name + " holds a control character"};
    }
    return {};
}

Seam<bool>& system_tools_from_path_seam()
{
    static Seam<bool> seam(false);
    return seam;
}

std::string system_tool(const std::string& name)
{
    return system_tools_from_path_seam().get() ? name : system_tool_path(name);
}

core::Expected<void> check_launch(const ProcessOptions& options)
{
    if (options.working_dir.empty())
        return core::Error{options.program + ": no working folder was given"};
    if (auto usable = check_environment(options.environment); !usable)
        return core::Error{options.program + ": " + usable.error().message};
    return {};
}

core::Expected<CapturedRun> run_captured(const ProcessOptions& options,
                                         std::optional<std::chrono::milliseconds> timeout)
{
    return run_captured(options, timeout, CaptureWatch{});
}

core::Expected<CapturedRun> run_captured(const ProcessOptions& options,
                                         std::optional<std::chrono::milliseconds> timeout, const CaptureWatch& watch)
{
    auto started = start_process(options);
    if (!started)
        return started.error();
    if (watch.started)
        watch.started();
    CapturedRun run;
    Process& p = **started;
    std::atomic<int> readers_left{0};
    auto pump = [&p, &readers_left, &watch](bool err, std::string& sink) {
        char buf[4096];
        for (;;) {
            std::size_t n = err ? p.read_stderr(buf, sizeof buf) : p.read_stdout(buf, sizeof buf);
            if (n == 0)
                break;
            // Each reader appends to a string of its own, so the two sinks need no lock.
            sink.append(buf, n);
            if (watch.output)
                watch.output(err, std::string_view(buf, n));
        }
        --readers_left;
    };
    // Set before either thread starts. A reader that meets the end of its stream at once already
    // counts down, and a later store would undo that.
    readers_left = (options.stdout_mode == StreamMode::Pipe ? 1 : 0) +
                   (options.stderr_mode == StreamMode::Pipe ? 1 : 0);
    std::thread out_reader;
    std::thread err_reader;
    if (options.stdout_mode == StreamMode::Pipe)
        out_reader = std::thread(pump, false, std::ref(run.out));
    if (options.stderr_mode == StreamMode::Pipe)
        err_reader = std::thread(pump, true, std::ref(run.err));

    std::optional<std::uint32_t> code;
    if (timeout) {
        code = p.wait(*timeout);
        if (!code) {
            run.timed_out = true;
            p.kill_tree();
            // The kill may take a moment to show. If there is still no exit code after this wait,
            // the run reports 1.
            code = p.wait(std::chrono::seconds(5));
        }
    } else {
        // The hour is only the length of one wait; without a timeout the loop goes on until the
        // child ends.
        while (!(code = p.wait(std::chrono::hours(1)))) {
        }
    }
    // A grandchild may still hold the pipes (a script that started something
    // and returned): give the output a moment to drain, then close our ends so
    // the readers end.
    const auto drain_until = std::chrono::steady_clock::now() + std::chrono::seconds(run.timed_out ? 0 : 5);
    // After a timeout the limit is zero seconds, so pipes still open are closed without further
    // delay.
    while (readers_left > 0 && std::chrono::steady_clock::now() < drain_until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (readers_left > 0)
        p.close_pipes();
    // The readers hold references to locals of this function, so both must have ended before it
    // returns.
    if (out_reader.joinable())
        out_reader.join();
    if (err_reader.joinable())
        err_reader.join();
    run.exit_code = code.value_or(1);
    return run;
}

}  // namespace voradoriva::platform
