/*
 * Converts a time with localtime_r, which fills the caller's own buffer rather than shared static
 * storage.
 */
#include "../local_time.h"

namespace voradoriva::platform {

std::tm local_time(std::time_t t)
{
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

}  // namespace voradoriva::platform
