#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace voradoriva::core {

struct WmiQueryOutput {
    std::optional<std::string> text;   // stdout as UTF-8 when the query succeeded
    std::string failure;               // why not: start error, time-out, exit code, bad UTF-8
};

// Runs `command_line` (a "powershell ..." line) as cmd.exe /c with a hidden
// console, which WMI and CIM cmdlets need, and waits up to `timeout`.
WmiQueryOutput run_wmi_query(const std::string& command_line, std::chrono::seconds timeout);

}  // namespace voradoriva::core
