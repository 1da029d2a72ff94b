#include "version.h"

#include "file_io.h"
#include "resources.h"

#include <regex>
#include <toml++/toml.h>

namespace voradoriva::core {

std::string get_app_version()
{
    auto text = read_file(get_resource_path("project.toml"));
    if (!text)
        return "0.0.0";
    auto parsed = toml::parse(*text);
    if (!parsed)
        return "0.0.0";
    auto version = parsed.table()["project"]["version"].value<std::string>();
    return version ? *version : "0.0.0";
}

bool is_prerelease_version(const std::string& version)
{
    static const std::regex pattern(R"(^\d+(\.\d+)*(a|b|rc)\d+$)");
    return std::regex_match(version, pattern);
}

const std::string& VELMOR_TOOL_VERSION()
{
    static const std::string version = get_app_version();
    return version;
}

bool IS_PRERELEASE_BUILD()
{
    static const bool prerelease = is_prerelease_version(VELMOR_TOOL_VERSION());
    return prerelease;
}

}  // namespace voradoriva::core
