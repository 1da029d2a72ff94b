#pragma once

#include <string>
#include <string_view>

namespace voradoriva::platform {

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits; empty when the
// system's hash provider fails.
std::string sha256_hex(std::string_view bytes);

// Creates or replaces the file with `bytes` and forces them to the disk before
// returning, so a file that another process picks up next is complete.
bool write_file_synced(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace voradoriva::platform
