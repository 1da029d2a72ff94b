#include "settings.h"

#include "file_io.h"
#include "paths.h"
#include "platform/environment.h"
#include "resources.h"

#include "toml_parse.h"
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace voradoriva::core {

namespace {

// A whole number written as an integer or as a float (1920.0). toml++ turns
// a float outside the 64-bit range into an integer without a check (undefined
// behaviour), so the range is checked here first.
std::optional<std::int64_t> whole_number(const toml::node& node)
{
    if (const auto* integer = node.as_integer())
        return integer->get();
    if (const auto* floating = node.as_floating_point()) {
        const double v = floating->get();
        if (std::isfinite(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0 && std::trunc(v) == v)
            return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

const char* const kLinkKeys[] = {"wiki", "status", "cloud", "it_tools", "timebuzzer", "firewall", "haos"};

std::mutex g_mutex;
Settings g_settings;
bool g_loaded = false;

bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0; }

}  // namespace

std::string Settings::link(const std::string& key) const
{
    for (const auto& [k, v] : links)
        if (k == key)
            return v;
    return {};
}

SettingsLoad apply_settings_text(const Settings& base, const std::string& text, const std::string& origin_dir,
                                 const std::string& origin_name)
{
    SettingsLoad result;
    result.settings = base;
    if (result.settings.links.empty())
        for (const char* k : kLinkKeys)
            result.settings.links.emplace_back(k, "");

    auto parsed = toml::parse(text);
    if (!parsed) {
        const auto& err = parsed.error();
        result.errors.push_back("Settings file " + origin_name + " is malformed (line " +
                                std::to_string(err.source().begin.line) + "): " + std::string(err.description()) +
                                "; using the built-in settings");
        return result;
    }
    const toml::table& doc = parsed.table();
    Settings& s = result.settings;

    auto read_text = [&](const char* key, std::string& target, bool url, bool trailing_slash, bool no_trailing_slash) {
        const toml::node* node = doc.get(key);
        if (!node)
            return;
        auto value = node->value<std::string>();
        if (!value) {
            result.errors.push_back("Setting " + std::string(key) + " in " + origin_name + " is not a text; ignored");
            return;
        }
        std::string v = *value;
        if (url && !v.empty() && !is_https(v)) {
            result.errors.push_back("Setting " + std::string(key) + " in " + origin_name +
                                    " is not an https address; ignored");
            return;
        }
        if (trailing_slash && !v.empty() && v.back() != '/')
            v += '/';
        if (no_trailing_slash)
            while (!v.empty() && v.back() == '/')
                v.pop_back();
        target = v;
    };
    read_text("base_url", s.base_url, true, true, false);
    read_text("hudu_url", s.hudu_url, true, false, true);
    read_text("public_ip_url", s.public_ip_url, true, false, false);
    read_text("antivirus_console_url", s.antivirus_console_url, true, false, false);
    read_text("lab_wifi_passphrase", s.lab_wifi_passphrase, false, false, false);
    read_text("update_public_key", s.update_public_key, false, false, false);
    if (const toml::node* node = doc.get("hang_minutes")) {
        const auto minutes = whole_number(*node);
        if (minutes && *minutes >= 0 && *minutes <= 1440)
            s.hang_minutes = static_cast<int>(*minutes);
        else
            result.errors.push_back("Setting hang_minutes in " + origin_name +
                                    " is not a whole number of minutes from 0 to 1440; ignored");
    }
    if (const toml::node* node = doc.get("restore_point")) {
        if (const auto* flag = node->as_boolean())
            s.restore_point = flag->get();
        else
            result.errors.push_back("Setting restore_point in " + origin_name + " is not true or false; ignored");
    }
    std::string ca;
    bool had_ca = doc.contains("extra_ca_file");
    read_text("extra_ca_file", ca, false, false, false);
    if (had_ca) {
        if (!ca.empty() && !to_path(ca).is_absolute() && !origin_dir.empty())
            ca = to_utf8((to_path(origin_dir) / to_path(ca)).lexically_normal());
        s.extra_ca_file = ca;
    }
    if (const toml::table* links = doc["links"].as_table()) {
        for (auto& [key, url] : s.links) {
            const toml::node* node = links->get(key);
            if (!node)
                continue;
            auto value = node->value<std::string>();
            if (!value || (!value->empty() && !is_https(*value))) {
                result.errors.push_back("Link " + key + " in " + origin_name + " is not an https address; ignored");
                continue;
            }
            url = *value;
            while (!url.empty() && url.back() == '/')
                url.pop_back();
        }
    }
    if (const toml::table* company = doc["company"].as_table()) {
        for (const auto& [key, node] : *company) {
            if (auto value = node.value<std::string>())
                s.company[std::string(key.str())] = *value;
            else if (auto number = whole_number(node))
                s.company[std::string(key.str())] = std::to_string(*number);
            else
                result.errors.push_back("Company value " + std::string(key.str()) + " in " + origin_name +
                                        " is not a text; ignored");
        }
    }
    return result;
}

bool settings_override_enabled()
{
#ifdef VORADORIVA_SETTINGS_OVERRIDE
    return true;
#else
    return false;
#endif
}

SettingsLoad load_settings() { return load_settings(settings_override_enabled(), builtin_settings_text()); }

SettingsLoad load_settings(bool allow_override, const char* builtin_text)
{
    // The built-in file ships in the resource folder, so a relative CA file
    // lives there too.
    SettingsLoad result = apply_settings_text(Settings{}, builtin_text, resource_dir(), "(built-in)");
    auto file = allow_override ? platform::get_env("VORADORIVA_SETTINGS") : std::nullopt;
    if (file && !file->empty()) {
        auto text = read_file(*file);
        if (!text) {
            result.errors.push_back("Settings file " + *file + " cannot be read; using the built-in settings");
        } else {
            auto dir = to_utf8(std::filesystem::absolute(to_path(*file)).parent_path());
            auto over = apply_settings_text(result.settings, *text, dir, *file);
            result.settings = std::move(over.settings);
            result.errors.insert(result.errors.end(), over.errors.begin(), over.errors.end());
        }
    }
    set_settings(result.settings);
    return result;
}

const Settings& settings()
{
    std::lock_guard lock(g_mutex);
    if (!g_loaded) {
        g_settings = apply_settings_text(Settings{}, builtin_settings_text(), "", "(built-in)").settings;
        g_loaded = true;
    }
    return g_settings;
}

void set_settings(Settings s)
{
    std::lock_guard lock(g_mutex);
    g_settings = std::move(s);
    g_loaded = true;
}

}  // namespace voradoriva::core
