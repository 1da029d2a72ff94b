#pragma once

#include "core/expected.h"

#include <optional>
#include <string>

namespace voradoriva::platform::detail {

// VORADORIVA_SHELL_LOG names a file that records the shell's "open" requests
// instead of performing them, so tests and headless demos never start a
// browser or a downloaded program, on Windows as on Linux. Nothing when the
// variable is unset (the caller opens the target); otherwise whether the
// request was written.
std::optional<core::Expected<void>> record_shell_open(const std::string& target);

}  // namespace voradoriva::platform::detail
