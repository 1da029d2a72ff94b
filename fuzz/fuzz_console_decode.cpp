#include "core/console_decode.h"
#include "core/domain_join.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Child-process output in any encoding a console may produce. The first byte
// picks the OEM code page the decoder falls back to.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace voradoriva::core;
    if (size == 0)
        return 0;
    // 65001 is Windows' optional UTF-8 setting for the console.
    static constexpr unsigned pages[] = {850, 437, 852, 866, 1252, 65001};
    const voradoriva::platform::Seam<std::optional<unsigned>>::Override oem{console_code_page_seam(),
                                                                            pages[data[0] % std::size(pages)]};
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text = decode_console_output(bytes);
    if (!is_valid_utf8(text))
        __builtin_trap();
    if (!is_valid_utf8(domain_join::decode_console_output(bytes)) || !is_valid_utf8(decode_plain_console_output(bytes)))
        __builtin_trap();
    (void)console_output_tail(bytes, data[0]);
    (void)last_chars(text, data[0] % 64);
    (void)trim_text(text);
    return 0;
}
