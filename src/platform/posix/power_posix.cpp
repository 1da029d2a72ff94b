/*
 * Counts live KeepAwake objects: construction adds one to a shared atomic counter, destruction
 * takes it off.
 */
#include "../power.h"

#include <atomic>

namespace voradoriva::platform {

namespace detail {
extern std::atomic<int> g_keep_awake_holds;
}

KeepAwake::KeepAwake() { ++detail::g_keep_awake_holds; }

KeepAwake::~KeepAwake() { --detail::g_keep_awake_holds; }

}  // namespace voradoriva::platform
