#include "wmi_query.h"

#include "platform/encoding.h"
#include "platform/process.h"

namespace voradoriva::core {

Expected<platform::CapturedRun> run_wmi_command_line(const std::string& command_line, std::chrono::milliseconds timeout)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("cmd.exe");
    options.working_dir = platform::child_working_dir();
    // The line's PowerShell is named by its full path as well, so cmd does
    // not look for it in a folder of PATH.
    const std::string bare = "powershell ";
    options.args = {"/c", command_line.starts_with(bare)
                              ? platform::system_tool("powershell") + " " + command_line.substr(bare.size())
                              : command_line};
    // cmd parses its own line: Windows gets it exactly as written here.
    options.raw_command_line = true;
    options.console = platform::ConsoleMode::HiddenConsole;
    options.stderr_mode = platform::StreamMode::Null;
    // PowerShell runs as cmd's child: the job lets a time-out end both.
    options.use_job = true;
    return platform::run_captured(options, timeout);
}

Expected<platform::CapturedRun> run_powershell(const std::string& program, const std::vector<std::string>& args,
                                               std::chrono::milliseconds timeout)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool(program);
    options.working_dir = platform::child_working_dir();
    options.args = args;
    options.console = platform::ConsoleMode::HiddenConsole;
    options.use_job = true;
    return platform::run_captured(options, timeout);
}

Expected<std::string> run_wmi_query(const std::string& command_line, std::chrono::seconds timeout)
{
    auto run = run_wmi_command_line(command_line, timeout);
    if (!run)
        return run.error();
    if (run->timed_out)
        return Error{"timed out after " + std::to_string(timeout.count()) + " seconds"};
    if (run->exit_code != 0)
        return Error{"exit code " + std::to_string(run->exit_code)};
    auto text = platform::decode_code_page(run->out, 65001);
    if (!text)
        return Error{"output is not valid UTF-8"};
    return std::move(*text);
}

}  // namespace voradoriva::core
