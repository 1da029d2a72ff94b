#pragma once

#include <string>

namespace voradoriva::platform {

// The system default UI language as a locale name, e.g. "de-DE".
std::string system_ui_locale();

// e.g. "Windows 11", "Windows 10"; empty when unknown.
std::string windows_release_name();
// The edition identifier, e.g. "Professional".
std::string windows_edition_id();
// "AMD64", "ARM64", "x86".
std::string processor_architecture();

}  // namespace voradoriva::platform
