/*
 * Finds the first non-ASCII byte of TOML text outside comments and strings and gives its line,
 * counted from 1. One forward pass shares the position and line counter with its helper lambdas.
 */
#include "core/toml_text.h"

namespace voradoriva::core {

std::optional<std::size_t> stray_non_ascii_line(std::string_view text)
{
    std::size_t line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto starts = [&](std::string_view token) { return text.substr(i, token.size()) == token; };
    // Skips to just past `close`, counting lines; escapes only in basic strings.
    auto skip_string = [&](std::string_view close, bool escapes) {
        while (i < n && !starts(close)) {
            if (text[i] == '\n')
                ++line;
            if (escapes && text[i] == '\\' && i + 1 < n) {
                // The escaped character is stepped over unseen, so a line feed after a backslash
                // must be counted here.
                if (text[i + 1] == '\n')
                    ++line;
                ++i;
            }
            ++i;
        }
        // An unclosed string moves the position past the end, which just ends the scan.
        i += close.size();
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            // Stops before the line feed so that the main loop counts it.
            while (i < n && text[i] != '\n')
                ++i;
        } else if (starts("\"\"\"")) {
            // Tested before the single quote, or the opening would read as an empty string.
            i += 3;
            skip_string("\"\"\"", true);
        } else if (starts("'''")) {
            i += 3;
            skip_string("'''", false);
        } else if (c == '"') {
            ++i;
            skip_string("\"", true);
        } else if (c == '\'') {
            ++i;
            skip_string("'", false);
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            return line;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace voradoriva::core
