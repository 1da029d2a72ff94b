#include "../taskbar_progress.h"

namespace voradoriva::platform {

// No taskbar button here: the request is only recorded.
bool set_taskbar_progress(std::uintptr_t window, std::uint64_t done, std::uint64_t total)
{
    detail::record_taskbar_progress(window, done, total);
    return true;
}

bool set_taskbar_state(std::uintptr_t window, TaskbarState state)
{
    detail::record_taskbar_state(window, state);
    return true;
}

bool taskbar_progress_supported() { return false; }

}  // namespace voradoriva::platform
