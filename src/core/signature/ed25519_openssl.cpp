/*
 * Verifies an Ed25519 signature over a message with OpenSSL, taking key and signature as Base64
 * text. Both are decoded to their fixed lengths first, then the key becomes an OpenSSL object and
 * one call checks the whole message. A key that cannot be used is told apart from a signature that
 * does not verify, and valid is returned only when OpenSSL answers exactly 1.
 */
#include "core/update_signature.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace voradoriva::core {

namespace {

// Strict padded Base64 of exactly `size` bytes.
std::optional<std::string> decode_exact(const std::string& text, std::size_t size)
{
    // For a 32-byte key this gives 44 characters, 33 decoded bytes and 1 padding sign; for a
    // 64-byte signature 88, 66 and 2.
    const std::size_t encoded = (size + 2) / 3 * 4;
    if (text.size() != encoded)
        return std::nullopt;
    std::string out(encoded / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes; the text must carry
    // exactly as much padding as `size` needs.
    const std::size_t padding = encoded / 4 * 3 - size;
    for (std::size_t i = 0; i < encoded; ++i)
        if ((text[i] == '=') != (i >= encoded - padding))
            return std::nullopt;
    out.resize(size);
    return out;
}

}  // namespace

SignatureCheck verify_ed25519(const std::string& public_key_base64, const std::string& message,
                              const std::string& signature_base64)
{
    auto key = decode_exact(public_key_base64, 32);
    if (!key)
        return SignatureCheck::bad_key;
    auto signature = decode_exact(signature_base64, 64);
    if (!signature)
        return SignatureCheck::invalid;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()),
                                    key->size()),
        &EVP_PKEY_free);
    if (!pkey)
        return SignatureCheck::bad_key;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 hashes internally; OpenSSL refuses a separate
    // digest for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return SignatureCheck::invalid;
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                                    signature->size(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size());
    // EVP_DigestVerify can return 0 or a negative value, so a plain truth test would take an error
    // for success.
    return ok == 1 ? SignatureCheck::valid : SignatureCheck::invalid;
}

}  // namespace voradoriva::core
