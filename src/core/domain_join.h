#pragma once

#include "core/expected.h"
#include "platform/process.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace voradoriva::core::domain_join {

// Two or more dot-separated labels of 1 to 63 ASCII letters, digits and
// hyphens, no label starting or ending with a hyphen, no trailing dot.
inline constexpr const char* FQDN_PATTERN =
    "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$";

// True when the whole text matches FQDN_PATTERN. Checked label by label rather
// than with a regular expression engine, whose recursion would overflow the
// stack on a pasted text of some ten thousand characters.
bool is_valid_fqdn(std::string_view domain);

// "domain_join_YYYY-MM-DD.log" in the log folder, from the local date.
std::string log_file_path(std::chrono::system_clock::time_point when);

// "[HH:MM:SS] message" with CR LF line ends; a message of several lines keeps
// them, so only its first line carries the time.
std::string format_log_line(const std::string& message, std::chrono::system_clock::time_point when);

// Appends one line to the day's domain-join log, opening and closing the file.
// A failure is returned, not hidden.
std::error_code log_step(const std::string& message);

// djoin's console bytes as text: empty -> ""; valid UTF-8 as is; otherwise the
// OEM code page. djoin is a plain console tool, so no UTF-16 guessing.
std::string decode_console_output(std::optional<std::string_view> bytes);

// HKLM\SOFTWARE\VoradoRiva NewHostName when it is a non-empty string: the name
// a rename script set that takes effect at the next reboot.
std::optional<std::string> get_pending_rename();
// The pending rename, else COMPUTERNAME, else "Unknown".
std::string get_current_computer_name();

// djoin /provision ...; "/machineou" only with an organizational unit. Every
// value is one argument, quoted for Windows when the line is built.
platform::ProcessOptions provision_command(const std::string& domain, const std::string& machine,
                                           const std::string& organizational_unit, const std::string& save_path);
// djoin /requestodj ... /windowspath %SystemRoot% /localos
platform::ProcessOptions apply_command(const std::string& load_path);

// The stages of a djoin run, in order: djoin is being started, then it does
// the action's work.
enum class JoinStep { starting, provisioning, applying };

// Hears of the stage as it starts and of each line djoin prints on standard
// output while it works (empty when the stage has just begun). Called on the
// run's threads, one call at a time.
using JoinReport = std::function<void(JoinStep step, const std::string& djoin_line)>;

struct DjoinRun {
    JoinStep step = JoinStep::starting;  // the last stage reached: where a failed run stopped
    bool started = false;
    std::uint32_t exit_code = 0;
    std::string output;     // decoded stdout and stderr, trimmed, joined by a line break
    std::string error;      // why djoin could not be started or followed
    std::string log_error;  // the first log line that could not be written
};

// Logs `intro`, runs djoin to its end without a time limit, logs its output
// (or "(no output, exit code N)"), or "Error: ..." when it did not run.
// `work` is the stage djoin is in once it runs. Blocking: call it off the UI
// thread.
DjoinRun run_djoin(const platform::ProcessOptions& command, const std::string& intro,
                   JoinStep work = JoinStep::provisioning, const JoinReport& report = {});

struct StepStatus {
    std::string text;
    bool success = false;
};

// What the page shows after a run. A log failure is appended as a line of
// its own, so the technician knows the day's log misses this step.
StepStatus generate_status(const DjoinRun& run, const std::string& save_path);
StepStatus apply_status(const DjoinRun& run);

// The answer to "reboot now?" after an apply: the log line and, for yes,
// `shutdown /r /t 5` with a hidden console, not awaited; an error when the
// reboot could not be started.
Expected<void> answer_reboot(bool restart);

}  // namespace voradoriva::core::domain_join
