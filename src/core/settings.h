#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace voradoriva::core {

// Values the program does not keep in its configuration file. Built in at
// configure time; in development and test builds VORADORIVA_SETTINGS names a
// file that overrides them. The shipped program ignores that variable.
struct Settings {
    std::string base_url;  // company file server, ends in "/"
    std::string hudu_url;  // no trailing slash
    std::string public_ip_url;
    std::string antivirus_console_url;
    std::string lab_wifi_passphrase;  // secret: never logged
    std::string extra_ca_file;        // absolute, or empty
    // Base64 Ed25519 key that published updates must be signed with; empty
    // accepts updates checked by their SHA-256 alone.
    std::string update_public_key;
    // Portal base addresses in display order: wiki, status, cloud, it_tools,
    // timebuzzer, firewall, haos.
    std::vector<std::pair<std::string, std::string>> links;
    std::map<std::string, std::string> company;  // values the scripts use
    // A deployment step with no output and no processor time for this many
    // minutes is shown as hung; 0 turns the notice off.
    int hang_minutes = 10;
    // A run with tweaks makes a System Restore point first (Windows Server has
    // no System Restore: its company file turns this off).
    bool restore_point = true;

    std::string link(const std::string& key) const;
};

struct SettingsLoad {
    Settings settings;
    std::vector<std::string> errors;  // one clear line per problem, no secrets
};

// Parses `text` over `base`; relative paths are taken from `origin_dir`.
// A malformed document leaves `base` unchanged and reports why.
SettingsLoad apply_settings_text(const Settings& base, const std::string& text, const std::string& origin_dir,
                                 const std::string& origin_name);

// True when this build honours VORADORIVA_SETTINGS.
bool settings_override_enabled();

// Built-in values (`builtin_text`, relative paths from the resource folder),
// then the file named by VORADORIVA_SETTINGS if any and `allow_override`.
// load_settings() passes the compiled-in text and settings_override_enabled().
SettingsLoad load_settings(bool allow_override, const char* builtin_text);
SettingsLoad load_settings();

const Settings& settings();
void set_settings(Settings settings);

// The compiled-in settings document.
const char* builtin_settings_text();

}  // namespace voradoriva::core
