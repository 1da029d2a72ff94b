#pragma once

#include <string>

namespace voradoriva::net {

// On Linux libcurl is opened on the first call into it, not when the program
// starts: its chain of some thirty libraries would otherwise be loaded and
// relocated before the first window. Empty when libcurl is usable (always on
// Windows, where it is linked), else why it could not be opened. Opens it if
// that has not happened yet.
std::string curl_library_error();

}  // namespace voradoriva::net
