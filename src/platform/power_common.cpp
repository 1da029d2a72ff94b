/*
 * Defines the process-wide KeepAwake counter and returns its current value.
 */
#include "power.h"

#include <atomic>

namespace voradoriva::platform {

namespace detail {
std::atomic<int> g_keep_awake_holds{0};
}

int keep_awake_holds() { return detail::g_keep_awake_holds.load(); }

}  // namespace voradoriva::platform
