/*
 * Parses arbitrary bytes as a checksum file and, when that succeeds, checks the signature found in
 * them. It traps on an empty hash or a signature that verifies.
 */
#include "core/self_update.h"
#include "core/update_signature.h"

#include <cstddef>
#include <cstdint>
#include <string>

// An update channel's checksum file, signature line included.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace voradoriva::core;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto checksum = parse_checksum(text);
    if (!checksum)
        return 0;
    if (checksum->hash.empty())
        __builtin_trap();
    const std::string key = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
    // Channel and version are fixed, so the input varies only the hash and the signature.
    auto statement = update_statement("stable", "1.0.0", checksum->hash);
    if (verify_ed25519(key, statement, checksum->signature) == SignatureCheck::valid)
        __builtin_trap();  // a random signature must never pass
    return 0;
}
