#include "app_exit.h"

#include "access_gate.h"

#include <cstdio>
#include <cstdlib>

namespace voradoriva::core {

[[noreturn]] void terminate_app()
{
    // The lab pass phrase does not stay on the customer's PC.
    remove_lab_wifi_profile();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace voradoriva::core
