/*
 * Decodes the same arbitrary bytes as text and as an attribute value; the results are dropped, so
 * only a crash or sanitizer report fails.
 */
#include "core/html_entities.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace voradoriva::core;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)decode_html_references(text, ReferenceContext::Text);
    (void)decode_html_references(text, ReferenceContext::Attribute);
    return 0;
}
