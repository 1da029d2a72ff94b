/*
 * Runs the prerelease check on raw bytes, then on the version the project parser finds in them, if
 * any; the results are dropped.
 */
#include "core/version.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)voradoriva::core::is_prerelease_version(text);
    if (auto version = voradoriva::core::parse_project_version(text))
        (void)voradoriva::core::is_prerelease_version(*version);
    return 0;
}
