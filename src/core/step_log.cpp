/*
 * Formats deployment log entries and appends them to a file named after the local date. One time
 * point is carried through the whole path, from the stamp in the text to the choice of file, so an
 * entry stamped just before midnight goes into that day's file even if it is written after it. A
 * mutex shared by the callers serialises the appends.
 */
#include "step_log.h"

#include "file_io.h"
#include "paths.h"
#include "platform/local_time.h"

#include <cstdio>
#include <mutex>

namespace voradoriva::core {

namespace {

using std::chrono::system_clock;

std::mutex g_step_log_mutex;

std::tm local_parts(system_clock::time_point when, long& micros)
{
    // Rounding down rather than towards zero keeps the microseconds between 0 and 999999, even for
    // times before 1970.
    auto secs = std::chrono::floor<std::chrono::seconds>(when);
    micros = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(when - secs).count());
    return platform::local_time(system_clock::to_time_t(secs));
}

std::string full_time_stamp(system_clock::time_point when)
{
    long micros = 0;
    std::tm tm = local_parts(when, micros);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // Continues at the terminator of the first print; 1500 microseconds become ".001500".
    if (micros != 0)
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%06ld", micros);
    return buf;
}

std::string clock_time(system_clock::time_point when)
{
    long micros = 0;
    std::tm tm = local_parts(when, micros);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace

std::string step_log_path(system_clock::time_point when)
{
    long micros = 0;
    std::tm tm = local_parts(when, micros);
    char name[40];
    std::snprintf(name, sizeof name, "deploy_%04d-%02d-%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return join_path(log_dir(), name);
}

std::string format_step_entry(const std::string& message, StepEntry kind, system_clock::time_point when)
{
    const std::string equals(60, '=');
    std::string text;
    switch (kind) {
    case StepEntry::Line: text = "[" + clock_time(when) + "] " + message + "\n"; break;
    case StepEntry::Header:
        text = "\n" + equals + "\nSESSION START: " + full_time_stamp(when) + "\n" + message + "\n" + equals + "\n";
        break;
    case StepEntry::Footer:
        text = std::string(60, '-') + "\nSESSION END: " + full_time_stamp(when) + "\n" + message + "\n" + equals + "\n";
        break;
    }
    // Converting after assembly gives line ends inside the message the same treatment as those
    // added here. A message of several lines gets one time stamp, on its first line.
    return to_crlf(text);
}

std::error_code log_step_at(system_clock::time_point when, const std::string& message, StepEntry kind)
{
    // Formatting needs no shared state, so it is done before the lock is taken and the lock covers
    // little more than the append.
    const std::string entry = format_step_entry(message, kind, when);
    std::lock_guard lock(g_step_log_mutex);
    return append_file(step_log_path(when), entry);
}

std::error_code log_step(const std::string& message, bool is_header, bool is_footer)
{
    // Header wins when both flags are set.
    StepEntry kind = is_header ? StepEntry::Header : is_footer ? StepEntry::Footer : StepEntry::Line;
    return log_step_at(system_clock::now(), message, kind);
}

}  // namespace voradoriva::core
