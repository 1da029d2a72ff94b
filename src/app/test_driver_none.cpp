#include "test_driver.h"

namespace voradoriva::app {

void start_test_driver(AppController&) {}

}  // namespace voradoriva::app
