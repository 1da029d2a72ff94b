#include "core/config_ops.h"

#include "core/config_store.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>

namespace voradoriva::core {

namespace {

std::mutex g_taken_mutex;
std::string g_taken_type;

// Runs a change that says whether it changed anything. One that changed
// nothing needs no save, so only a changed record reports a failed one.
ConfigChange apply_change(const std::function<bool(ConfigRecord&)>& change)
{
    ConfigChange result;
    std::error_code ec;
    update_configuration([&](ConfigRecord& config) { result.changed = change(config); }, &ec);
    if (ec && result.changed) {
        result.error = ec.message();
        // The system's texts may end in a full stop and a line break.
        while (!result.error.empty() && std::strchr(" .\r\n", result.error.back()))
            result.error.pop_back();
        if (result.error.empty())
            result.error = "error " + std::to_string(ec.value());
    }
    return result;
}

}  // namespace

std::string pad_customer_id(const std::string& id)
{
    // "42" becomes "00042". The length test comes first because 5 - id.size() is unsigned and
    // would wrap for longer texts.
    return id.empty() || id.size() >= 5 ? id : std::string(5 - id.size(), '0') + id;
}

std::string stored_computer_type() { return config_text(load_configuration(), "computer_type"); }

std::string taken_computer_type(const ConfigRecord& config)
{
    std::string stored = config_text(config, "computer_type");
    if (!stored.empty() && stored != "loading...")
        return stored;
    std::lock_guard lock(g_taken_mutex);
    return g_taken_type;
}

void take_computer_type_in_place(const std::string& code)
{
    std::lock_guard lock(g_taken_mutex);
    g_taken_type = code;
}

ConfigChange set_computer_type(const std::string& code)
{
    return apply_change([&](ConfigRecord& config) {
        if (config_text(config, "computer_type") == code && config["computer_type"].is_string())
            return false;
        config["computer_type"] = code;
        return true;
    });
}

ConfigChange adopt_detected_computer_type(const std::string& detected)
{
    return apply_change([&](ConfigRecord& config) {
        std::string current = config_text(config, "computer_type");
        if (!current.empty() && current != "loading...")
            return false;
        config["computer_type"] = detected;
        return true;
    });
}

ConfigChange assign_customer(const std::string& customer_id)
{
    return apply_change([&](ConfigRecord& config) {
        if (config_text(config, "customer_id") == customer_id)
            return false;
        config["customer_id"] = customer_id;
        config["customer_name"] = "";
        return true;
    });
}

ConfigChange store_customer_name(const std::string& customer_id, const std::string& name)
{
    const std::string padded = pad_customer_id(customer_id);
    return apply_change([&](ConfigRecord& config) {
        // A number taken unpadded from the registry is the same customer.
        if (pad_customer_id(config_text(config, "customer_id")) != padded)
            return false;
        config["customer_id"] = padded;
        config["customer_name"] = name;
        return true;
    });
}

bool open_links_incognito()
{
    ConfigRecord config = load_configuration();
    auto it = config.find("open_links_incognito");
    // The type test guards get, which would throw on a text; null or the text "false" therefore
    // reads as on.
    return it == config.end() || !it->is_boolean() || it->get<bool>();
}

ConfigChange set_open_links_incognito(bool on)
{
    return apply_change([&](ConfigRecord& config) {
        config["open_links_incognito"] = on;
        return true;
    });
}

ConfigChange store_audio_video_result(bool passed)
{
    return apply_change([&](ConfigRecord& config) {
        config["audio_video_test_passed"] = passed;
        return true;
    });
}

}  // namespace voradoriva::core
