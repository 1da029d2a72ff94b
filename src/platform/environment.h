#pragma once

#include <optional>
#include <string>

namespace voradoriva::platform {

std::optional<std::string> get_env(const std::string& name);
// Children started afterwards inherit the value.
bool set_env(const std::string& name, const std::string& value);
bool unset_env(const std::string& name);

std::string temp_dir();
std::string home_dir();
std::string desktop_dir();

// True when the path is absolute on this OS (so "C:\\x" is not on Linux).
bool is_native_absolute(const std::string& path);

// Separator of PATH-like lists: ";" on Windows, ":" elsewhere.
char path_list_separator();

}  // namespace voradoriva::platform
