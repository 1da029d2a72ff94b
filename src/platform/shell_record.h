#pragma once

#include <string>

namespace voradoriva::platform::detail {

// VORADORIVA_SHELL_LOG names a file that records the shell's "open" requests
// instead of performing them, so tests and headless demos never start a
// browser or a downloaded program, on Windows as on Linux. Returns false when
// the variable is unset (the caller opens the target); otherwise true, with
// `ok` telling whether the request was written.
bool record_shell_open(const std::string& target, bool& ok, std::string* error);

}  // namespace voradoriva::platform::detail
