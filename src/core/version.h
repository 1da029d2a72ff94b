#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace voradoriva::core {

// The [project] version of a project.toml text; nullopt when the text is not
// TOML or holds no version string. Every reader of the version goes through it.
std::optional<std::string> parse_project_version(std::string_view toml_text);

// The version from project.toml in the resource folder; "0.0.0" on any failure.
std::string get_app_version();

// 1.3.2a0 and 2.0rc1 are pre-releases; 1.3.2, 1.3.2-beta and 1.3.2a are not.
bool is_prerelease_version(const std::string& version);

// The leading dotted numbers as major, minor, patch, 0 where absent:
// "1.3.2a0" is 1,3,2 and "2.0rc1" is 2,0,0. Windows keeps 16 bits per field,
// so a field past 65535 ends the numbers.
std::array<unsigned, 3> version_numbers(std::string_view version);

// Read once at load, read-only afterwards.
const std::string& VELMOR_TOOL_VERSION();
bool IS_PRERELEASE_BUILD();

}  // namespace voradoriva::core
