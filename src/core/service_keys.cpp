#include "service_keys.h"

#include <map>
#include <mutex>

namespace voradoriva::core {

namespace {

std::mutex g_mutex;
std::map<std::string, std::string> g_keys;

}  // namespace

void set_service_keys(const ServiceKeys& keys)
{
    std::map<std::string, std::string> held;
    for (const auto& [name, value] : keys)
        for (const char* known : SERVICE_KEY_NAMES)
            if (name == known)
                held[name] = value;
    std::lock_guard lock(g_mutex);
    g_keys = std::move(held);
}

std::string service_key(const std::string& name)
{
    std::lock_guard lock(g_mutex);
    auto it = g_keys.find(name);
    return it == g_keys.end() ? std::string() : it->second;
}

ServiceKeys service_key_environment()
{
    ServiceKeys environment;
    for (const char* name : SERVICE_KEY_NAMES)
        environment.emplace_back(name, service_key(name));
    return environment;
}

}  // namespace voradoriva::core
