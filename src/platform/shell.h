#pragma once

#include <string>

namespace voradoriva::platform {

// The shell's "open" action for a URL or a file. Returns false with a reason.
bool shell_open(const std::string& target, std::string* error = nullptr);

// A native warning message box without owner; returns when dismissed.
void show_warning_message(const std::string& caption, const std::string& text);

}  // namespace voradoriva::platform
