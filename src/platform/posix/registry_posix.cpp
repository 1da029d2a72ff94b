#include "../registry.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace voradoriva::platform {

namespace {

// %NAME% from the environment as Windows expands it: an unknown name stays as
// written, and its closing "%" may open the next reference.
std::string expand_environment(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find('%', pos);
        std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            pos = close + 1;
        } else {
            out += "%" + name;
            pos = close;
        }
    }
    return out;
}

}  // namespace

// Stand-in registry: a JSON file named by VORADORIVA_REGISTRY_FILE,
// {"HKLM\\SOFTWARE\\Key": {"Name": {"type": "REG_SZ", "data": "..."}}}; the
// default value of a key has the name "".
std::optional<RegistryValue> read_registry_value(RegistryHive hive, const std::string& key, const std::string& name)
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
    value.is_expand_string = type == "REG_EXPAND_SZ";
    if (!value.is_string && !value.is_expand_string)
        return value;
    auto data = v->find("data");
    if (data == v->end() || !data->is_string())
        return std::nullopt;
    value.data = data->get<std::string>();
    if (value.is_expand_string)
        value.data = expand_environment(value.data);
    return value;
}

}  // namespace voradoriva::platform
