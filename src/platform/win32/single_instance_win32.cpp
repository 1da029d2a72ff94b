#include "../single_instance.h"
#include "win32_util.h"

namespace voradoriva::platform {

// A kernel object instead of a lock file: Windows drops it with the process,
// also after a crash or a kill. No "Global\" prefix, so the name is per logon
// session. The handle is deliberately never closed.
bool acquire_single_instance_lock(const std::string& name)
{
    ::SetLastError(0);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win32::to_wide(name).c_str());
    DWORD error = ::GetLastError();
    (void)mutex;
    // Any other failure (e.g. access denied) counts as "no other instance".
    return error != ERROR_ALREADY_EXISTS;
}

}  // namespace voradoriva::platform
