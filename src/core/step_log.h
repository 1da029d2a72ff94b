#pragma once

#include <chrono>
#include <string>
#include <system_error>

namespace voradoriva::core {

enum class StepEntry { Line, Header, Footer };

// "deploy_YYYY-MM-DD.log" in the log folder, from the local date of `when`.
std::string step_log_path(std::chrono::system_clock::time_point when);

// One entry as it goes into the file: CR LF line ends; a line is
// "[HH:MM:SS] message"; header and footer blocks carry the full time stamp
// "YYYY-MM-DD HH:MM:SS.ffffff" (without the fraction when it is zero).
std::string format_step_entry(const std::string& message, StepEntry kind, std::chrono::system_clock::time_point when);

// Appends one entry to the day's step log. The file name is computed at every
// call, so a run that passes midnight continues in the next day's file; the
// file is opened and closed per entry so it can be read at any time. Entries
// from different threads never interleave. A failure is returned, not hidden.
std::error_code log_step(const std::string& message, bool is_header = false, bool is_footer = false);

// The same at a given time (a run passing midnight, tests).
std::error_code log_step_at(std::chrono::system_clock::time_point when, const std::string& message,
                            StepEntry kind = StepEntry::Line);

}  // namespace voradoriva::core
