#include "core/listing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A directory listing straight from the file server: any bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto entries = voradoriva::core::parse_listing(text);
    for (const auto& entry : entries)
        (void)voradoriva::core::lower_name(entry.name);
    (void)voradoriva::core::decode_listing_body(text, "text/html; charset=ISO-8859-1");
    return 0;
}
