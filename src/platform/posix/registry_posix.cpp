#include "../registry.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace voradoriva::platform {

// Stand-in registry: a JSON file named by VORADORIVA_REGISTRY_FILE,
// {"HKLM\\SOFTWARE\\Key": {"Name": {"type": "REG_SZ", "data": "..."}}}; the
// default value of a key has the name "".
std::optional<RegistryValue> read_registry_value(RegistryHive hive, const std::string& key,
                                                 const std::string& name)
{
    const char* file = std::getenv("VORADORIVA_REGISTRY_FILE");
    if (!file || !*file)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    const char* prefix = hive == RegistryHive::LocalMachine  ? "HKLM\\"
                         : hive == RegistryHive::CurrentUser ? "HKCU\\"
                                                             : "HKCR\\";
    auto k = doc.find(prefix + key);
    if (k == doc.end() || !k->is_object())
        return std::nullopt;
    auto v = k->find(name);
    if (v == k->end() || !v->is_object())
        return std::nullopt;
    RegistryValue value;
    auto type = v->value("type", std::string{});
    value.is_string = type == "REG_SZ";
    auto data = v->find("data");
    if (value.is_string && data != v->end() && data->is_string())
        value.data = data->get<std::string>();
    else if (value.is_string)
        return std::nullopt;
    return value;
}

}  // namespace voradoriva::platform
