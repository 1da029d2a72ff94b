#pragma once

#include <string>

namespace voradoriva::platform {

// True when a regular file exists at `path`, a Windows path such as
// "C:\\Program Files\\x.exe". On other systems a drive "X:" stands for the
// folder X inside the one named by VORADORIVA_DRIVES, so tests can lay out a
// drive; without that variable no drive path exists.
bool windows_file_exists(const std::string& path);

}  // namespace voradoriva::platform
