#pragma once

#include <optional>
#include <string>

namespace voradoriva::platform {

enum class RegistryHive { LocalMachine, CurrentUser, ClassesRoot };

struct RegistryValue {
    bool is_string = false;   // REG_SZ only; REG_EXPAND_SZ, REG_DWORD ... are not
    std::string data;         // UTF-8, only meaningful for strings
};

// Reads a value; an empty name reads the key's default value. Nothing when the
// key or value is missing or cannot be read.
std::optional<RegistryValue> read_registry_value(RegistryHive hive, const std::string& key,
                                                 const std::string& name);

}  // namespace voradoriva::platform
