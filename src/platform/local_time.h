#pragma once

#include <ctime>

namespace voradoriva::platform {

// Thread-safe conversion to the local calendar time.
std::tm local_time(std::time_t t);

}  // namespace voradoriva::platform
