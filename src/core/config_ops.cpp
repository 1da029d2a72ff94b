#include "core/config_ops.h"

#include "core/config_store.h"

namespace voradoriva::core {

void set_computer_type(const std::string& code)
{
    update_configuration([&](ConfigRecord& config) { config["computer_type"] = code; });
}

bool adopt_detected_computer_type(const std::string& detected)
{
    bool stored = false;
    update_configuration([&](ConfigRecord& config) {
        std::string current = config_text(config, "computer_type");
        if (!current.empty() && current != "loading...")
            return;
        config["computer_type"] = detected;
        stored = true;
    });
    return stored;
}

bool assign_customer(const std::string& customer_id)
{
    bool changed = false;
    update_configuration([&](ConfigRecord& config) {
        if (config_text(config, "customer_id") == customer_id)
            return;
        config["customer_id"] = customer_id;
        config["customer_name"] = "";
        changed = true;
    });
    return changed;
}

bool store_customer_name(const std::string& customer_id, const std::string& name)
{
    bool stored = false;
    update_configuration([&](ConfigRecord& config) {
        if (config_text(config, "customer_id") != customer_id)
            return;
        config["customer_name"] = name;
        stored = true;
    });
    return stored;
}

void set_open_links_incognito(bool on)
{
    update_configuration([&](ConfigRecord& config) { config["open_links_incognito"] = on; });
}

void store_audio_video_result(bool passed)
{
    update_configuration([&](ConfigRecord& config) { config["audio_video_test_passed"] = passed; });
}

}  // namespace voradoriva::core
