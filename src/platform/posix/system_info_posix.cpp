/*
 * Reports the interface language and Windows details from environment variables, with the
 * architecture fixed.
 */
#include "../system_info.h"

#include <cstdlib>
#include <string>

namespace voradoriva::platform {

// VORADORIVA_UI_LOCALE stands in for the Windows UI language; else LANG
// ("de_AT.UTF-8" gives "de-AT").
std::string system_ui_locale()
{
    if (const char* v = std::getenv("VORADORIVA_UI_LOCALE"); v && *v)
        return v;
    const char* lang = std::getenv("LANG");
    std::string s = lang ? lang : "";
    // Cuts off the encoding and modifier: "de_DE@euro" becomes "de_DE". Without either,
    // find_first_of gives npos and the text stays whole.
    s = s.substr(0, s.find_first_of(".@"));
    // An unset LANG arrives here as empty text.
    if (s.empty() || s == "C" || s == "POSIX")
        return "en-US";
    for (auto& c : s)
        if (c == '_')
            c = '-';
    return s;
}

std::string windows_release_name()
{
    const char* v = std::getenv("VORADORIVA_WINDOWS_RELEASE");
    // Unset and empty look the same to the caller.
    return v ? v : "";
}

std::string windows_edition_id()
{
    const char* v = std::getenv("VORADORIVA_WINDOWS_EDITION");
    return v ? v : "";
}

std::string processor_architecture() { return "AMD64"; }

}  // namespace voradoriva::platform
