#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace voradoriva::core {

inline constexpr int OTP_LOCKOUT_THRESHOLD = 5;
inline constexpr int OTP_LOCKOUT_BASE_SECONDS = 30;
inline constexpr int OTP_LOCKOUT_MAX_SECONDS = 300;
inline constexpr const char* OTP_USER = "jaq_ceuw";
// The key set is three short texts; a longer answer is no key set.
inline constexpr std::uint64_t KEY_SET_MAX_BYTES = 64ull * 1024;

struct AuthRequired {};
struct NoAnswer {
    std::string reason;  // what went wrong, for the technician; never holds a key
};
// A key set (a JSON object), the endpoint's demand for a one-time password,
// or no usable answer.
using GateResult = std::variant<nlohmann::json, AuthRequired, NoAnswer>;

std::string auth_url();

// POST to the auth endpoint; blocks (run it on a worker thread). Never logs a
// member of the key set. A key set whose read members hold a control character
// counts as no answer.
GateResult get_remote_keys(const std::optional<std::string>& otp_code = std::nullopt);

// Lockout for the given number of failed attempts; 0 below the threshold.
int otp_lockout_seconds(int fail_count);

// The three key-set members exported to the environment; missing or
// non-text members become empty texts.
std::string key_member(const nlohmann::json& keys, const char* name);

// The lab WLAN profile for netsh, pass phrase XML-escaped. It connects only
// when asked to, never on its own.
std::string build_wlan_profile_xml(const std::string& passphrase);

// Writes the profile to a new temporary file readable only by us, runs netsh
// to add it and to connect, deletes the file. Blocks on both netsh runs, so
// callers use a worker thread. Failures (no pass phrase configured, a file that
// cannot be written, a command that cannot be started) are logged as
// "Wi-Fi Error: %s" and skip the rest; the caller re-checks the gate whatever
// happened.
void connect_lab_wifi(const std::string& passphrase);

// Removes the lab profile (and with it the pass phrase) that connect_lab_wifi
// added in this run; nothing when it added none. Called once the key set has
// arrived (a password dialog may still need the lab connection) and when the
// application ends. Blocks on netsh.
void remove_lab_wifi_profile();

}  // namespace voradoriva::core
