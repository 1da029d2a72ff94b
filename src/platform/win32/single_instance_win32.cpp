#include "../single_instance.h"
#include "win32_util.h"

namespace voradoriva::platform {

// A kernel object instead of a lock file: Windows drops it with the process,
// also after a crash or a kill. No "Global\" prefix, so the name is per logon
// session. The holder's handle is deliberately never closed; a refused
// caller closes its own, so that the object goes with the holder and a later
// attempt (a copy waiting for the one that restarted it) can succeed.
bool acquire_single_instance_lock(const std::string& name)
{
    ::SetLastError(0);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win32::to_wide(name).c_str());
    DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        if (mutex)
            ::CloseHandle(mutex);
        return false;
    }
    // Any other failure (e.g. access denied) counts as "no other instance".
    return true;
}

}  // namespace voradoriva::platform
