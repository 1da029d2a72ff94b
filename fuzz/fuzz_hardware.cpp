#include "core/system_probes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The hardware script's KEY=VALUE lines as a child printed them: any bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)voradoriva::core::parse_hardware_output(text);
    (void)voradoriva::core::bytes_to_gib(text);
    return 0;
}
