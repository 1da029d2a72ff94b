#pragma once

#include <string>
#include <vector>

namespace voradoriva::platform {

// The shell's "open" action for a URL or a file. Returns false with a reason.
bool shell_open(const std::string& target, std::string* error = nullptr);

// Starts this program anew with administrator rights (on Windows the "runas"
// verb, which shows the elevation prompt) and `args`, without waiting. False
// with a reason, for instance when the prompt was declined. The posix
// stand-in records "runas <path> <args>" in VORADORIVA_SHELL_LOG when that is
// set, else starts the program with VORADORIVA_ELEVATED=1.
bool restart_elevated(const std::vector<std::string>& args, std::string* error = nullptr);

// A native warning message box without owner; returns when dismissed.
void show_warning_message(const std::string& caption, const std::string& text);

}  // namespace voradoriva::platform
