/*
 * Reads the version from project.toml and interprets it as a pre-release flag or as three numbers.
 * The cached accessors at the end chain: the flag asks for the version, whose first call reads and
 * parses the file, so later edits to the file go unnoticed.
 */
#include "version.h"

#include "file_io.h"
#include "resources.h"

#include "toml_parse.h"
#include <charconv>
#include <regex>

namespace voradoriva::core {

std::optional<std::string> parse_project_version(std::string_view toml_text)
{
    auto parsed = toml::parse(toml_text);
    if (!parsed)
        return std::nullopt;
    // A missing table or key yields an empty node here, so value() returns nullopt instead of
    // failing.
    return parsed.table()["project"]["version"].value<std::string>();
}

std::string get_app_version()
{
    auto text = read_file(get_resource_path("project.toml"));
    if (!text)
        return "0.0.0";
    return parse_project_version(*text).value_or("0.0.0");
}

bool is_prerelease_version(const std::string& version)
{
    static const std::regex pattern(R"(^\d+(\.\d+)*(a|b|rc)\d+$)");
    return std::regex_match(version, pattern);
}

std::array<unsigned, 3> version_numbers(std::string_view version)
{
    std::array<unsigned, 3> numbers{};
    const char* p = version.data();
    const char* end = p + version.size();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // Leaves before storing, so "1.70000.2" gives 1,0,0: the oversized field and what follows
        // stay 0.
        if (ec != std::errc{} || value > 0xFFFF)
            break;
        numbers[i] = value;
        if (next == end || *next != '.')
            break;
        p = next + 1;
    }
    return numbers;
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
