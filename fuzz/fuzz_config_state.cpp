#include "core/config_store.h"
#include "core/deployment_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The configuration and the resume state as read from disk: anything a user,
// a crash or another program left there. Whatever parses must survive a
// write-and-read round trip unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace voradoriva::core;
    std::string text(reinterpret_cast<const char*>(data), size);

    ConfigRecord config = parse_configuration(text);
    if (!config.is_object())
        __builtin_trap();
    std::string saved = serialize_configuration(config);
    if (parse_configuration(saved) != config)
        __builtin_trap();

    if (auto state = parse_state(text)) {
        std::string again = serialize_state(*state);
        auto reread = parse_state(again);
        if (!reread || serialize_state(*reread) != again)
            __builtin_trap();
    }
    return 0;
}
