#pragma once

#include <optional>
#include <string>

namespace voradoriva::platform {

// Files that run elevated must not be changeable by standard users. These
// create them anew, owned by the Administrators group, with a protected access
// list (no inherited entries): administrators and SYSTEM full control, users
// read and execute. What was there before (a file a user may have planted, a
// link) is removed first, never followed; creation fails when the name is taken
// again in between.

// A folder; files created in it later inherit its entries.
bool create_protected_directory(const std::string& path, std::string* error = nullptr);

// A file with `bytes` as its content.
bool write_protected_file(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The owner and access list of a file or folder as security descriptor text
// ("O:BAD:P(A;...)..."); the POSIX stand-in gives the permission bits.
std::optional<std::string> read_security_descriptor(const std::string& path);

}  // namespace voradoriva::platform
