#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace voradoriva::core {

// TOML allows characters beyond ASCII only inside strings and comments. The
// toml++ release that Debian ships reaches an unreachable branch (undefined
// behaviour) on some of them elsewhere, so every TOML text is screened before
// it is parsed. Nothing when the text may be parsed, else the line number
// (1-based) of the first stray character.
std::optional<std::size_t> stray_non_ascii_line(std::string_view text);

}  // namespace voradoriva::core
