/*
 * Applies arbitrary text over the built-in settings and traps if a reported error is empty.
 */
#include "core/settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A settings override file: TOML of any shape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace voradoriva::core;
    // Static, so the built-in text is applied once and each input starts from the same base.
    static const Settings base = apply_settings_text(Settings{}, builtin_settings_text(), "/", "built-in").settings;
    std::string text(reinterpret_cast<const char*>(data), size);
    SettingsLoad load = apply_settings_text(base, text, "/tmp", "fuzz.toml");
    for (const auto& error : load.errors)
        if (error.empty())
            __builtin_trap();
    return 0;
}
