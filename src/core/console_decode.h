#pragma once

#include "platform/seam.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace voradoriva::core {

// Console bytes to UTF-8 text. The rules, first match wins: nothing -> "";
// FF FE / FE FF -> UTF-16 by the mark; more zero bytes than a quarter of the
// length -> UTF-16 without a mark (byte order from where the zeros sit);
// strictly valid UTF-8; the OEM code page; UTF-8 with replacement when the OEM
// code page is UTF-8 (65001) or has no converter. Never fails: bad input
// becomes U+FFFD.
std::string decode_console_output(std::optional<std::string_view> bytes);

// UTF-8 with every invalid sequence left out.
std::string decode_utf8_dropping_invalid(std::string_view bytes);

// The same without the two UTF-16 rules, for plain console tools whose output
// can never be UTF-16: nothing -> ""; strict UTF-8; the OEM code page; UTF-8
// with replacement.
std::string decode_plain_console_output(std::optional<std::string_view> bytes);

// The OEM code page the decoding assumes: the system's unless a test pins one.
platform::Seam<std::optional<unsigned>>& console_code_page_seam();

// The live panel's view of one stream: the decoded, trimmed text's last
// `max_chars` code points. The encoding is still judged on the whole buffer,
// but only a window at its end is converted, so a refresh of megabytes stays
// cheap; the result equals decoding everything and cutting the tail.
std::string console_output_tail(std::string_view bytes, std::size_t max_chars);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Trims white space at both ends as Unicode defines it (ASCII blanks and
// control separators, U+0085, U+00A0, U+2000..U+200A, U+3000, ...).
std::string_view trim_text(std::string_view utf8);

// The last `max_chars` code points of UTF-8 text.
std::string_view last_chars(std::string_view utf8, std::size_t max_chars);
std::size_t count_chars(std::string_view utf8);

}  // namespace voradoriva::core
