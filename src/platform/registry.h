#pragma once

#include <optional>
#include <string>

namespace voradoriva::platform {

enum class RegistryHive { LocalMachine, CurrentUser, ClassesRoot };

struct RegistryValue {
    bool is_string = false;         // REG_SZ only; REG_EXPAND_SZ, REG_DWORD ... are not
    bool is_expand_string = false;  // REG_EXPAND_SZ
    // UTF-8, only meaningful for the two kinds of text. A REG_EXPAND_SZ text
    // comes with its %VARIABLE% references expanded from the environment.
    std::string data;
};

// Reads a value; an empty name reads the key's default value. Nothing when the
// key or value is missing or cannot be read.
std::optional<RegistryValue> read_registry_value(RegistryHive hive, const std::string& key, const std::string& name);

}  // namespace voradoriva::platform
