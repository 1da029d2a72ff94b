#include "../power.h"
#include "win32_util.h"

#include <atomic>

namespace voradoriva::platform {

namespace detail {
extern std::atomic<int> g_keep_awake_holds;
}

KeepAwake::KeepAwake()
{
    ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    ++detail::g_keep_awake_holds;
}

KeepAwake::~KeepAwake()
{
    // ES_CONTINUOUS alone clears this thread's request; Windows drops it with
    // the thread anyway.
    ::SetThreadExecutionState(ES_CONTINUOUS);
    --detail::g_keep_awake_holds;
}

}  // namespace voradoriva::platform
