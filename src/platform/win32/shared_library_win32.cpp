#include "../shared_library.h"
#include "win32_util.h"

namespace voradoriva::platform {

core::Expected<void*> open_shared_library(const std::string& name)
{
    // Never the current folder or PATH: a planted DLL there would run as us.
    HMODULE library = ::LoadLibraryExW(win32::to_wide(name).c_str(), nullptr,
                                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) {
        const DWORD code = ::GetLastError();
        return core::Error{name + ": " + win32::error_message(code), static_cast<int>(code)};
    }
    return static_cast<void*>(library);
}

void* shared_library_symbol(void* library, const char* name)
{
    return library ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

}  // namespace voradoriva::platform
