#pragma once

#include <string>

namespace voradoriva::core {

// What the publishing tool signs for one build in one channel. The client
// rebuilds it from the channel it follows, the version it was offered and the
// SHA-256 of the bytes it downloaded, so a signature cannot be moved to another
// channel, version or file.
std::string update_statement(const std::string& channel, const std::string& version, const std::string& sha256_hex);

// The second line of a signed checksum file: "ed25519:" and the Base64 of the
// 64-byte signature. Older clients read only the first word of the file.
inline constexpr const char* SIGNATURE_PREFIX = "ed25519:";

enum class SignatureCheck {
    valid,
    invalid,      // wrong, malformed or missing signature
    bad_key,      // the configured public key is not a Base64 Ed25519 key
    unavailable,  // this build carries no Ed25519 verifier
};

// Verifies an Ed25519 signature. Both the key (32 bytes) and the signature
// (64 bytes) are standard padded Base64.
SignatureCheck verify_ed25519(const std::string& public_key_base64, const std::string& message,
                              const std::string& signature_base64);

}  // namespace voradoriva::core
