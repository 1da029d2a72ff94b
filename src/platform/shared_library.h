#pragma once

#include "core/expected.h"

#include <string>

namespace voradoriva::platform {

// A shared library opened for the rest of the process (never closed: code
// and data of it may be in use anywhere). `name` is a file name looked up
// the system's way (libfoo.so.N; foo.dll from the program's folder and the
// system folder only). An error saying why when it cannot be opened.
core::Expected<void*> open_shared_library(const std::string& name);
// The address of an exported symbol, or nullptr.
void* shared_library_symbol(void* library, const char* name);

}  // namespace voradoriva::platform
