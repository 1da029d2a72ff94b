/*
 * Builds the exact text a signature covers; changing one byte, even the final newline, breaks
 * existing signatures.
 */
#include "update_signature.h"

namespace voradoriva::core {

std::string update_statement(const std::string& channel, const std::string& version, const std::string& sha256_hex)
{
    return "VoradoRiva update\nchannel: " + channel + "\nversion: " + version + "\nsha256: " + sha256_hex + "\n";
}

}  // namespace voradoriva::core
