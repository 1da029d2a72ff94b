#pragma once

#include <string>

namespace voradoriva::platform {

inline constexpr const char* kSingleInstanceMutexName = "VoradoRivaSingleInstanceMutex";

// True when this process is the first holder. The lock lives until the process
// ends, also when it is killed.
bool acquire_single_instance_lock(const std::string& name = kSingleInstanceMutexName);

}  // namespace voradoriva::platform
