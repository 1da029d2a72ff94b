#pragma once

#include "core/expected.h"

#include <string>
#include <string_view>

namespace voradoriva::platform {

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits; empty when the
// system's hash provider fails.
std::string sha256_hex(std::string_view bytes);

// Creates or replaces the file with `bytes` and forces them to the disk before
// returning, so a file that another process picks up next is complete.
core::Expected<void> write_file_synced(const std::string& path, std::string_view bytes);

// True when a regular file exists at `path`, a Windows path such as
// "C:\\Program Files\\x.exe". On other systems a drive "X:" stands for the
// folder X inside the one named by VORADORIVA_DRIVES, so tests can lay out a
// drive; without that variable no drive path exists.
bool windows_file_exists(const std::string& path);

// True when `path` itself is a symbolic link, a junction or another reparse
// point (not what it points to), which a copy or a delete must not follow.
bool is_link_or_junction(const std::string& path);

// Deletes `path` and, for a folder, everything in it. A link, junction or
// other reparse point is deleted itself wherever it sits in the tree; what it
// points to is never entered. A missing path is no error. Entries that cannot
// be deleted (a file held open) stay, the rest goes, and the error names the
// first that stayed.
core::Expected<void> remove_tree(const std::string& path);

}  // namespace voradoriva::platform
