#pragma once

#include "core/expected.h"
#include "seam.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voradoriva::platform {

// How a console child is kept off the screen. On Windows a hidden console is
// STARTF_USESHOWWINDOW + SW_HIDE (WMI queries need a console), no-window is
// CREATE_NO_WINDOW. OwnConsole opens a console window of the child's own
// that shows its output (its streams are not redirected). Elsewhere the mode
// is only recorded.
enum class ConsoleMode { HiddenConsole, NoWindow, Visible, OwnConsole };

enum class StreamMode { Pipe, Null, Inherit };

struct ProcessOptions {
    std::string program;            // bare tool name (looked up on PATH) or a path
    std::vector<std::string> args;  // without the program itself
    // The child's current folder. Required: a child never inherits ours, so
    // a tool or library planted where a user can write is never found
    // there. child_working_dir() unless the child needs its own.
    std::string working_dir;
    ConsoleMode console = ConsoleMode::HiddenConsole;
    StreamMode stdout_mode = StreamMode::Pipe;
    StreamMode stderr_mode = StreamMode::Pipe;
    // Supervised children go into a job object on Windows so that a tree kill
    // also reaches descendants whose parent has already exited.
    bool use_job = false;
    // Windows: the arguments are appended as they are, separated by blanks,
    // for tools that parse their own line (cmd.exe /c "..."). Elsewhere the
    // vector is passed unchanged.
    bool raw_command_line = false;
    // Variables for this child only, over a copy of the parent's environment;
    // an empty value removes the variable. The parent's own environment is
    // never changed, so other children do not see them.
    std::vector<std::pair<std::string, std::string>> environment;
};

class Process {
public:
    virtual ~Process() = default;

    virtual std::uint32_t pid() const = 0;
    // Blocking read of at most `size` bytes; 0 means end of stream or no pipe.
    virtual std::size_t read_stdout(char* buffer, std::size_t size) = 0;
    virtual std::size_t read_stderr(char* buffer, std::size_t size) = 0;
    // Exit code once the process has ended within `timeout`, else nothing.
    virtual std::optional<std::uint32_t> wait(std::chrono::milliseconds timeout) = 0;
    virtual std::optional<std::uint32_t> exit_code() = 0;  // non-blocking
    // Ends the process and every descendant it started.
    virtual void kill_tree() = 0;
    // Ends only this process.
    virtual void terminate() = 0;
    // Closes our ends of the pipes so blocked readers return.
    virtual void close_pipes() = 0;
    virtual ConsoleMode console_mode() const = 0;
    // Processor time (user and kernel) used so far by the process and what it
    // started: the job's accounting when the child runs in one, else the
    // process's own. Nothing when it cannot be read.
    virtual std::optional<std::chrono::nanoseconds> tree_processor_time() { return std::nullopt; }
};

// The running child, or why it could not be started. Refuses options without
// a working folder.
core::Expected<std::unique_ptr<Process>> start_process(const ProcessOptions& options);

// Whether `environment` can go into a child's environment block: an error for
// a name that is empty or holds '=', or a name or value that holds a control
// character (a NUL would end the entry early and let the rest of the value
// pass as variables of its own). start_process refuses such a set.
core::Expected<void> check_environment(const std::vector<std::pair<std::string, std::string>>& environment);

// Whether start_process takes `options`; the error ("<program>: ...") names
// a missing working folder or an environment that check_environment refuses.
core::Expected<void> check_launch(const ProcessOptions& options);

// Starts and forgets a process (its own windows, no pipes, not awaited).
// Streams set to Null go to the null device.
core::Expected<void> start_detached(const ProcessOptions& options);

// A child run to its end.
struct CapturedRun {
    bool timed_out = false;
    std::uint32_t exit_code = 0;
    std::string out;
    std::string err;
};

// Runs to completion (or until `timeout`, then kills the tree) reading both
// pipes; the error says why the child did not start.
core::Expected<CapturedRun> run_captured(const ProcessOptions& options,
                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Hears of a captured run as it goes: `started` once the child runs, `output`
// with each piece read from standard output (`from_stderr` false) or standard
// error. `output` is called from two reader threads, possibly at once.
struct CaptureWatch {
    std::function<void()> started;
    std::function<void(bool from_stderr, std::string_view piece)> output;
};
core::Expected<CapturedRun> run_captured(const ProcessOptions& options,
                                         std::optional<std::chrono::milliseconds> timeout, const CaptureWatch& watch);

// Full path of a program found like the OS would find it, or empty.
std::string find_program(const std::string& name);

// The folder children start in: on Windows the system folder (System32),
// which only administrators can change; elsewhere "/".
std::string child_working_dir();

// The program to start for a Windows tool given by its bare name ("schtasks",
// "cmd.exe"): on Windows its full path in the system folder, PowerShell's
// under WindowsPowerShell\v1.0, so neither PATH nor a current folder can put
// another in its place. Elsewhere the name itself, answered by the stand-ins
// on PATH.
std::string system_tool(const std::string& name);

// Tests only: while it holds true, system_tool answers with the bare name on
// Windows too, so the stand-ins a test puts on PATH are started. Set by code,
// never by anything from outside.
Seam<bool>& system_tools_from_path_seam();
// system_tool without that switch.
std::string system_tool_path(const std::string& name);

// Windows command line from an argument vector by the MSVCRT parsing rules.
// Pure function, available everywhere so it can be tested anywhere.
std::string quote_windows_argument(const std::string& arg);
std::string build_windows_command_line(const std::string& program, const std::vector<std::string>& args);

}  // namespace voradoriva::platform

namespace voradoriva::platform {

// Puts stdin/stdout/stderr in binary mode (no CR LF translation on Windows).
void set_stdio_binary();

std::uint32_t current_process_id();

// Full path of the running program's file, or empty.
std::string current_executable_path();

// The program's arguments including argv[0], as UTF-8. On Windows they are
// re-read from the wide command line, since argv is in the ANSI code page.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// What follows the program's name on its command line: on Windows the text as
// the parent wrote it (tools such as cmd.exe parse it themselves), elsewhere
// the arguments joined with blanks.
std::string command_line_tail(int argc, char** argv);

}  // namespace voradoriva::platform
