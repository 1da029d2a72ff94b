#include "../shared_library.h"

#include <dlfcn.h>

namespace voradoriva::platform {

core::Expected<void*> open_shared_library(const std::string& name)
{
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        return core::Error{why ? why : name + ": cannot be opened"};
    }
    return library;
}

// dlsym may take a null handle as a global search, so null is answered here.
void* shared_library_symbol(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

}  // namespace voradoriva::platform
