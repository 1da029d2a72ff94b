#pragma once

#include "core/expected.h"

#include <string>
#include <vector>

namespace voradoriva::platform {

// The shell's "open" action for a URL or a file; an error with the reason.
core::Expected<void> shell_open(const std::string& target);

// Starts this program anew with administrator rights (on Windows the "runas"
// verb, which shows the elevation prompt) and `args`, without waiting. An
// error with the reason, for instance when the prompt was declined. The posix
// stand-in records "runas <path> <args>" in VORADORIVA_SHELL_LOG when that is
// set, else starts the program with VORADORIVA_ELEVATED=1.
core::Expected<void> restart_elevated(const std::vector<std::string>& args);

// A native warning message box without owner; returns when dismissed.
void show_warning_message(const std::string& caption, const std::string& text);

}  // namespace voradoriva::platform
