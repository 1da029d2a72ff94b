#pragma once

#include "core/expected.h"
#include "platform/process.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace voradoriva::core {

// Runs `command_line` (a "powershell ..." line) as cmd.exe /c with a hidden
// console, which WMI and CIM cmdlets need, and waits up to `timeout`. Its
// output as UTF-8, or why not: start error, time-out, exit code, bad UTF-8.
Expected<std::string> run_wmi_query(const std::string& command_line, std::chrono::seconds timeout);

// The same start as run_wmi_query, for callers that judge the run themselves
// (exit code, time-out, raw bytes); the error says why it did not start.
// Standard error is discarded.
Expected<platform::CapturedRun> run_wmi_command_line(const std::string& command_line,
                                                     std::chrono::milliseconds timeout);

// Starts `program` (powershell or powershell.exe) with separate arguments and a
// hidden console, both streams captured; on time-out the whole tree is killed.
Expected<platform::CapturedRun> run_powershell(const std::string& program, const std::vector<std::string>& args,
                                               std::chrono::milliseconds timeout);

}  // namespace voradoriva::core
