// Ed25519 checks of update signatures, with the test vectors of RFC 8032.
#include "core/report_upload.h"
#include "core/update_signature.h"

#include <gtest/gtest.h>

using namespace voradoriva;

namespace {

// Each pair of hex digits becomes one byte, so "72" gives the single byte 0x72. The bound i + 1 <
// size drops a last digit without a partner, and empty text gives an empty string.
std::string bytes(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

const std::string kKey1 = bytes("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const std::string kSig1 = bytes("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39"
                                "701cf9b46bd25bf5f0595bbe24655141438e7a100b");
const std::string kKey2 = bytes("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
const std::string kMsg2 = bytes("72");
const std::string kSig2 = bytes("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f"
                                "3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");

std::string b64(const std::string& s) { return core::base64_encode(s); }

}  // namespace

TEST(UpdateSignature, Ed25519VectorsAndTheirDistortions)
{
    // Vector 1 doubles as a probe, and only unavailable skips the test. A wrong verdict from a
    // working verifier gets past this line and fails in the table's first row.
    if (core::verify_ed25519(b64(kKey1), "", b64(kSig1)) == core::SignatureCheck::unavailable)
        GTEST_SKIP() << "this build carries no Ed25519 verifier; a configured key refuses every update";
    // Byte 10 goes from 0x82 to 0x83. The copy keeps its 64 bytes and encodes normally, so its
    // length and Base64 form give no reason to refuse it.
    std::string flipped = kSig2;
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    struct Case {
        const char* name;
        std::string key, message, signature;
        core::SignatureCheck expected;
    };
    // A malformed key must give bad_key; a well-formed but wrong key gives invalid, as a bad
    // signature does. 64 bytes encode to 88 characters, so substr(0, 86) cuts just the "==". A
    // 31-byte key still encodes to 44 characters, as 32 bytes do, so the text's length cannot show
    // the fault.
    const Case cases[] = {
        {"vector 1", b64(kKey1), "", b64(kSig1), core::SignatureCheck::valid},
        {"vector 2", b64(kKey2), kMsg2, b64(kSig2), core::SignatureCheck::valid},
        {"other message", b64(kKey2), "s", b64(kSig2), core::SignatureCheck::invalid},
        {"other key", b64(kKey1), kMsg2, b64(kSig2), core::SignatureCheck::invalid},
        {"flipped bit", b64(kKey2), kMsg2, b64(flipped), core::SignatureCheck::invalid},
        {"no signature", b64(kKey2), kMsg2, "", core::SignatureCheck::invalid},
        {"unpadded", b64(kKey2), kMsg2, b64(kSig2).substr(0, 86), core::SignatureCheck::invalid},
        {"not Base64", b64(kKey2), kMsg2, std::string(86, '*') + "==", core::SignatureCheck::invalid},
        {"short key", b64(kKey2.substr(0, 31)), kMsg2, b64(kSig2), core::SignatureCheck::bad_key},
        {"key with blanks", " " + b64(kKey2), kMsg2, b64(kSig2), core::SignatureCheck::bad_key},
        {"no key", "", kMsg2, b64(kSig2), core::SignatureCheck::bad_key},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::verify_ed25519(c.key, c.message, c.signature), c.expected) << c.name;
}
