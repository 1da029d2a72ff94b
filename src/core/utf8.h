#pragma once

#include <string>

namespace voradoriva::core {

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace voradoriva::core
