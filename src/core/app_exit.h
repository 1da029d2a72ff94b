#pragma once

namespace voradoriva::core {

// Ends the application at once with exit code 0 (after taking off the lab
// Wi-Fi profile a connect of this run added): no exit handlers, no waiting
// for tasks or worker threads. Every file is written when its content changes,
// so nothing is lost; an interrupted deployment is offered for resume.
[[noreturn]] void terminate_app();

}  // namespace voradoriva::core
