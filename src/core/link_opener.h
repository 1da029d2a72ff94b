#pragma once

#include <optional>
#include <string>

namespace voradoriva::core {

inline constexpr const char* NO_PRIVATE_BROWSER_NOTICE = "No private browser found - opened normally instead.";

struct LinkOpenResult {
    bool private_window = false;  // a known browser was started with its private-window argument
    bool show_notice = false;     // private wanted but none possible: tell the user
    bool opened = false;          // private window started or the shell accepted the address
    std::string error;            // why the address could not be opened at all
};

// Opens a web address: in a private window of the default (or another known,
// installed) browser when the "open_links_incognito" preference is on, which
// it reads at every call; else, or when no such browser is found, through the
// shell's open action. Only http and https addresses are opened.
LinkOpenResult open_link(const std::string& url);

// Steps of open_link, exposed for tests.
bool _try_open_incognito(const std::string& url);
std::optional<std::string> _get_default_browser_exe_name();
std::optional<std::string> _find_browser_exe(const std::string& exe_name);

}  // namespace voradoriva::core
