#pragma once

#include "core/update_loop.h"

#include <functional>
#include <string>
#include <utility>

namespace voradoriva::ui::shell {

class MainWindow;

// Starts the Windows Update loop set-up on a worker, unless one is running
// already (then false, nothing started). While it runs the window's
// update_loop_setup_running is set, which also holds back a deployment start.
// The result is handled here on the UI thread, whatever page is shown by
// then: success makes a close request to the window (the application ends and
// the loop takes over); a failure shows "Error: " and the message in the snack
// bar; a set-up that ends without a result logs "Error starting update loop: ..."
// and shows nothing. `finished(success)` runs last, so that a card can restore
// its button. Each stage the set-up reports goes into the window's
// update_loop_steps, and then `stepped` runs. `setup` is the blocking set-up
// itself (tests give their own); it reports through the function it is given.
using UpdateLoopSetup = std::function<std::pair<bool, std::string>(const core::UpdateLoopReport& report)>;
bool start_update_loop_setup(MainWindow& window, std::function<void(bool)> finished = {}, UpdateLoopSetup setup = {},
                             std::function<void()> stepped = {});

}  // namespace voradoriva::ui::shell
