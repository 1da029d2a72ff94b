#pragma once

#include "core/config_store.h"

#include <optional>
#include <string>

namespace voradoriva::core {

// Typed changes of the configuration record. Each one is a load, change, save
// of the whole record through update_configuration; callers off the UI thread
// run them on the one sequential store queue so that writes keep their order.

// What a change came to: whether it changed the record, and why it could not
// be saved (empty when it was, or when there was nothing to save). A change
// that was not saved has not happened: the file keeps the old values.
struct ConfigChange {
    bool changed = false;
    std::string error;
    bool saved() const { return error.empty(); }
};

// Left-pads a customer number with zeros to five characters; longer and
// empty texts stay as they are.
std::string pad_customer_id(const std::string& id);

// The stored computer type, empty when none is stored.
std::string stored_computer_type();

// The type in force, for everything that shows or judges it: the stored one,
// else the one taken in its place while none could be stored ("PC" after a
// failed detection); empty while the type is still being detected.
std::string taken_computer_type(const ConfigRecord& config);
void take_computer_type_in_place(const std::string& code);

ConfigChange set_computer_type(const std::string& code);

// Stores `detected` only while no type is stored yet (a detection never
// replaces a type chosen by hand). `changed`: whether it was stored.
ConfigChange adopt_detected_computer_type(const std::string& detected);

// Assigns a customer number; a new number clears the stored name. Assigning
// the stored number again writes nothing.
ConfigChange assign_customer(const std::string& customer_id);

// Stores the name that belongs to `customer_id`, and the number padded,
// unless the assigned number (padded) has changed meanwhile. `changed`:
// whether it was stored.
ConfigChange store_customer_name(const std::string& customer_id, const std::string& name);

// On unless the configuration holds false.
bool open_links_incognito();
ConfigChange set_open_links_incognito(bool on);

ConfigChange store_audio_video_result(bool passed);

}  // namespace voradoriva::core
