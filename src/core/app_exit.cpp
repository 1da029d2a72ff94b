/*
 * Flushes C streams first, because _Exit need not write their buffers.
 */
#include "app_exit.h"

#include <cstdio>
#include <cstdlib>

namespace voradoriva::core {

[[noreturn]] void terminate_app()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace voradoriva::core
