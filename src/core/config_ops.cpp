/*
 * Reads and changes single members of the stored configuration. Each setter passes a lambda to
 * update_configuration, which runs it on the freshly loaded record under the store's lock, so a
 * decision based on the current value cannot be overtaken by another thread in this process. The
 * lambdas report back through captured flags.
 */
#include "core/config_ops.h"

#include "core/config_store.h"

namespace voradoriva::core {

std::string pad_customer_id(const std::string& id)
{
    // "42" becomes "00042". The length test comes first because 5 - id.size() is unsigned and
    // would wrap for longer texts.
    return id.empty() || id.size() >= 5 ? id : std::string(5 - id.size(), '0') + id;
}

std::string stored_computer_type() { return config_text(load_configuration(), "computer_type"); }

void set_computer_type(const std::string& code)
{
    update_configuration([&](ConfigRecord& config) { config["computer_type"] = code; });
}

bool adopt_detected_computer_type(const std::string& detected)
{
    bool stored = false;
    update_configuration([&](ConfigRecord& config) {
        std::string current = config_text(config, "computer_type");
        // The text "loading..." counts as no type, and so does a non-text value, which config_text
        // reads as empty.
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
        // Compares the exact text: "42" against a stored "00042" is a change and clears the name.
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
    const std::string padded = pad_customer_id(customer_id);
    bool stored = false;
    update_configuration([&](ConfigRecord& config) {
        // A number taken unpadded from the registry is the same customer.
        if (pad_customer_id(config_text(config, "customer_id")) != padded)
            return;
        config["customer_id"] = padded;
        config["customer_name"] = name;
        stored = true;
    });
    return stored;
}

bool open_links_incognito()
{
    ConfigRecord config = load_configuration();
    auto it = config.find("open_links_incognito");
    // The type test guards get, which would throw on a text; null or the text "false" therefore
    // reads as on.
    return it == config.end() || !it->is_boolean() || it->get<bool>();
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
