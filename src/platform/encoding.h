#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace voradoriva::platform {

// The console's OEM code page (GetOEMCP on Windows).
unsigned oem_code_page();

// Converts bytes in the given Windows code page to UTF-8. Nothing when the
// bytes are not valid in that code page.
std::optional<std::string> decode_code_page(std::string_view bytes, unsigned code_page);

}  // namespace voradoriva::platform
