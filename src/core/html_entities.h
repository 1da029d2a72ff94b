#pragma once

#include "utf8.h"

#include <string>
#include <string_view>

namespace voradoriva::core {

enum class ReferenceContext {
    Text,       // element content
    Attribute,  // attribute value: a legacy reference followed by "=" or a letter/digit stays as written
};

// Decodes HTML character references (named, decimal, hexadecimal) the way an
// HTML5 parser does, including the legacy names without ";" and the fix-ups of
// numeric references (NUL, surrogates, out of range, the 0x80-0x9F block).
// Input and output are UTF-8.
std::string decode_html_references(std::string_view text, ReferenceContext context = ReferenceContext::Text);

}  // namespace voradoriva::core
