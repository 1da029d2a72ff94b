#pragma once

#include <string>

namespace voradoriva::platform {

inline constexpr const char* kSingleInstanceMutexName = "VoradoRivaSingleInstanceMutex";

// True when this process is the first holder. The lock lives until the process
// ends, also when it is killed.
// A refused attempt leaves nothing behind, so it may be repeated.
bool acquire_single_instance_lock(const std::string& name = kSingleInstanceMutexName);

// The argument a copy started by "Restart as Administrator" gets: it waits for
// the copy that started it to end before it gives up on the lock.
inline constexpr const char* kAfterRestartArgument = "--after-restart";

}  // namespace voradoriva::platform
