/*
 * Converts a time stamp to local time in a caller-owned struct.
 */
#include "../local_time.h"

namespace voradoriva::platform {

std::tm local_time(std::time_t t)
{
    std::tm tm{};
    ::localtime_s(&tm, &t);
    return tm;
}

}  // namespace voradoriva::platform
