/*
 * Reads and changes environment variables and derives the user's folders from them, with fixed
 * fallbacks.
 */
#include "../environment.h"

#include <cstdlib>

namespace voradoriva::platform {

std::optional<std::string> get_env(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    // A variable that is set but empty gives an empty string, so callers can tell it from an unset
    // one.
    if (!v)
        return std::nullopt;
    return std::string(v);
}

bool set_env(const std::string& name, const std::string& value)
{
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unset_env(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

std::string temp_dir()
{
    // The first non-empty variable wins: an empty TMPDIR with TEMP=/x gives /x.
    for (const char* var : {"TMPDIR", "TEMP", "TMP"})
        if (const char* v = std::getenv(var); v && *v)
            return v;
    return "/tmp";
}

std::string home_dir()
{
    const char* v = std::getenv("HOME");
    return v && *v ? v : "/";
}

std::string desktop_dir() { return home_dir() + "/Desktop"; }

bool is_native_absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

char path_list_separator() { return ':'; }

}  // namespace voradoriva::platform
