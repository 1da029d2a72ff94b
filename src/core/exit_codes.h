#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voradoriva::core {

// A documented exit code: winget's result codes, Windows Installer results
// (also in their HRESULT form), common HRESULTs and process-end NTSTATUS values.
struct KnownExitCode {
    std::uint32_t code;
    std::string_view name;     // "APPINSTALLER_CLI_ERROR_NO_APPLICATIONS_FOUND"
    std::string_view meaning;  // "No packages found"
};

std::optional<KnownExitCode> describe_exit_code(std::uint32_t code);

// "APPINSTALLER_CLI_ERROR_NO_APPLICATIONS_FOUND (0x8A150014): No packages found",
// "ERROR_INSTALL_FAILURE: A fatal error occurred during installation" for a
// code that reads well in decimal; empty for an unknown code.
std::string exit_code_note(std::uint32_t code);

// The last line of `text` that holds more than blanks, trimmed; a carriage
// return ends a line too (progress bars redraw with one). Empty when none.
std::string last_non_empty_line(std::string_view text);

}  // namespace voradoriva::core
