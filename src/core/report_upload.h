#pragma once

#include "platform/seam.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace voradoriva::core {

// Sends one file to the company's storage flow at POWER_AUTOMATE_UPLOAD_URL.
// True when the flow accepted it (200 or 202). Blocks (up to 20 s to connect
// and 20 s per wait for the reply); failures are logged as warnings, never
// thrown, so callers may ignore the result.
bool upload_to_velmor_storage(const std::string& category, const std::string& filename, const std::string& content);

// "<prefix>_<local timestamp>.<ext>" with a prefix, else
// "<local timestamp>_<PC name>.<ext>"; the timestamp is "%Y-%m-%dT%H_%M_%S".
std::string build_upload_filename(const std::string& extension,
                                  const std::optional<std::string>& prefix = std::nullopt);
std::string build_upload_filename(const std::string& extension, const std::optional<std::string>& prefix,
                                  std::time_t now);

// "<base>/YYYY-MM" in local time.
std::string dated_category(const std::string& base_category);
std::string dated_category(const std::string& base_category, std::time_t now);

// Five lines (PC, Serial, Model, Customer, Type) joined by "\n". The serial
// and model query runs at most once per process, so the first call may take
// about ten seconds; concurrent first calls wait for the one query.
std::string get_machine_context_header();

// Where the serial and model are kept once queried: one cache for the process;
// a test that needs them queried again puts in a fresh one for its duration.
struct MachineIdentityCache {
    struct Identity {
        std::string serial;
        std::string model;
    };
    std::mutex mutex;  // held across the query
    std::optional<Identity> identity;
};
platform::Seam<std::shared_ptr<MachineIdentityCache>>& machine_identity_cache_seam();

// Exposed for tests.
std::string base64_encode(std::string_view bytes);
std::string build_upload_request(const std::string& category, const std::string& filename, const std::string& content);

}  // namespace voradoriva::core
