#pragma once

#include <string>

namespace voradoriva::core {

// The version from project.toml in the resource folder; "0.0.0" on any failure.
std::string get_app_version();

// 1.3.2a0 and 2.0rc1 are pre-releases; 1.3.2, 1.3.2-beta and 1.3.2a are not.
bool is_prerelease_version(const std::string& version);

// Read once at load, read-only afterwards.
const std::string& VELMOR_TOOL_VERSION();
bool IS_PRERELEASE_BUILD();

}  // namespace voradoriva::core
