#pragma once

#include <optional>
#include <string>

namespace voradoriva::core {

// The type code for an SMBIOS chassis type number; "PC" for any number
// without a more specific code.
std::string chassis_type_to_code(long chassis_type);

// Reads the first chassis type through PowerShell (up to 15 seconds, run it on
// a worker thread) and maps it. Nothing when the query fails or prints no
// number; failures are logged as warnings.
std::optional<std::string> detect_computer_type();

}  // namespace voradoriva::core
