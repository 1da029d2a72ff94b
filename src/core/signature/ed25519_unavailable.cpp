#include "core/update_signature.h"

namespace voradoriva::core {

// Builds without a crypto library cannot check signatures; a configured key
// then refuses every update instead of accepting it unchecked.
SignatureCheck verify_ed25519(const std::string&, const std::string&, const std::string&)
{
    return SignatureCheck::unavailable;
}

}  // namespace voradoriva::core
