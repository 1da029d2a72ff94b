// Supervises `cat FILE` with the task runner and reports its wall time and the
// growth of the process's peak memory while it ran.
//
//   runner_throughput FILE   ->  "seconds=0.123 bytes=209715200 peak_growth_kib=4100 kept=2097152"
#include "core/task_runner.h"
#include "platform/process.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace voradoriva;

namespace {

// Takes the field name without its colon and adds it, so a key can match only a whole field name.
// stol skips the padding and stops at the unit: a line holding "VmHWM:", blanks and "4100 kB"
// gives 4100. Without a matching line the result is -1.
long status_kib(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: runner_throughput FILE\n");
        return 2;
    }
    // Start the peak count afresh, so only the supervision is measured.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The baseline is the current size, not the peak: the reset drops the peak to this level, so
    // the later difference is growth alone.
    const long rss_before = status_kib("VmRSS");

    platform::ProcessOptions options;
    options.program = "cat";
    options.working_dir = platform::child_working_dir();
    options.args = {argv[1]};
    options.use_job = true;
    // Taken before the process is created, so the reported seconds include starting cat.
    const auto start = std::chrono::steady_clock::now();
    auto started = platform::start_process(options);
    if (!started) {
        std::fprintf(stderr, "cannot start cat: %s\n", started.error_message().c_str());
        return 1;
    }
    core::SkipSignal skip;
    core::TaskRunnerView view;
    std::size_t refreshes = 0;
    // Only ticks that carry output count as refreshes; a tick with an empty optional adds nothing.
    view.on_tick = [&](const std::string&, const std::optional<std::string>& out) { refreshes += out ? 1 : 0; };
    view.log_line = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    auto outcome = core::run_task_process(**started, {}, skip, view);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const long peak = status_kib("VmHWM");
    // Opened at its end, so tellg gives the file's size: the bytes figure is the input, while kept
    // is what the runner still holds of the output.
    std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
    std::printf("seconds=%.4f bytes=%lld peak_growth_kib=%ld kept=%zu truncated=%d code=%u refreshes=%zu\n", seconds,
                static_cast<long long>(file.tellg()), peak - rss_before, outcome.stdout_bytes.size(),
                outcome.stdout_truncated ? 1 : 0, outcome.returncode, refreshes);
    return outcome.returncode == 0 ? 0 : 1;
}
