#include "link_opener.h"

#include "config_ops.h"
#include "logging.h"
#include "paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <vector>

namespace voradoriva::core {

namespace {

struct IncognitoFlag {
    // Must be lower case: it is searched for in a lower-cased command line. It also completes the
    // App Paths key.
    const char* exe;
    const char* argument;
};

// Tried in this order, the default browser first.
constexpr std::array<IncognitoFlag, 4> INCOGNITO_FLAGS{{
    {"chrome.exe", "--incognito"},
    {"msedge.exe", "-inprivate"},
    {"brave.exe", "--incognito"},
    {"firefox.exe", "-private-window"},
}};

constexpr const char* HTTPS_CHOICE_KEY =
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice";
constexpr const char* APP_PATHS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

std::optional<std::string> read_text_value(platform::RegistryHive hive, const std::string& key, const std::string& name)
{
    // Browsers register their command and path as REG_SZ or REG_EXPAND_SZ.
    auto value = platform::read_registry_value(hive, key, name);
    if (!value || !(value->is_string || value->is_expand_string))
        return std::nullopt;
    return value->data;
}

// The address becomes a browser argument and a shell target: anything but a
// web address could be read as an option or run as a program.
bool is_web_address(const std::string& url)
{
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
}

}  // namespace

// Takes two registry steps: the user's https choice names a ProgId, and that class's open command
// names the program. A browser outside the table gives nullopt, which leaves the order of attempts
// unchanged.
std::optional<std::string> _get_default_browser_exe_name()
{
    auto prog_id = read_text_value(platform::RegistryHive::CurrentUser, HTTPS_CHOICE_KEY, "ProgId");
    if (!prog_id || prog_id->empty())
        return std::nullopt;
    auto command = read_text_value(platform::RegistryHive::ClassesRoot, *prog_id + "\\shell\\open\\command", "");
    if (!command)
        return std::nullopt;
    std::string lower = *command;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& flag : INCOGNITO_FLAGS)
        if (lower.find(flag.exe) != std::string::npos)
            return std::string(flag.exe);
    return std::nullopt;
}

std::optional<std::string> _find_browser_exe(const std::string& exe_name)
{
    for (auto hive : {platform::RegistryHive::LocalMachine, platform::RegistryHive::CurrentUser}) {
        auto path = read_text_value(hive, APP_PATHS_KEY + exe_name, "");
        // With an error code, exists() reports an unreadable path as false instead of throwing,
        // and the search moves on to the next hive.
        std::error_code ec;
        // Taken as written: a quoted value is no existing path.
        if (path && !path->empty() && std::filesystem::exists(to_path(*path), ec))
            return path;
    }
    return std::nullopt;
}

bool _try_open_incognito(const std::string& url)
{
    std::vector<IncognitoFlag> order(INCOGNITO_FLAGS.begin(), INCOGNITO_FLAGS.end());
    if (auto preferred = _get_default_browser_exe_name()) {
        std::stable_partition(order.begin(), order.end(), [&](const IncognitoFlag& f) { return *preferred == f.exe; });
    }
    for (const auto& flag : order) {
        auto path = _find_browser_exe(flag.exe);
        if (!path)
            continue;
        platform::ProcessOptions options;
        options.program = *path;
        options.working_dir = platform::child_working_dir();
        options.args = {flag.argument, url};
        options.console = platform::ConsoleMode::Visible;
        const auto started = platform::start_detached(options);
        if (started)
            return true;
        log_warning("Could not start " + *path + ": " + started.error().message);
    }
    return false;
}

LinkOpenResult open_link(const std::string& url)
{
    LinkOpenResult result;
    if (!is_web_address(url)) {
        result.error = "not a web address: " + url;
        log_warning("Link not opened, " + result.error);
        return result;
    }
    if (open_links_incognito()) {
        if (_try_open_incognito(url)) {
            result.private_window = result.opened = true;
            return result;
        }
        result.show_notice = true;
    }
    const auto opened = platform::shell_open(url);
    result.opened = opened.has_value();
    result.error = opened.error_message();
    if (!result.opened)
        log_warning("Could not open " + url + ": " + result.error);
    return result;
}

}  // namespace voradoriva::core
