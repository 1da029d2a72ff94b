#pragma once

namespace voradoriva::app {

class AppController;

// Test builds only (the settings override on): with VORADORIVA_TEST_DRIVER
// naming a file, the technician's part of one deployment is played through
// the window's own widgets and every step is written to that file as a line
// of JSON; VORADORIVA_TEST_SHOTS names the folder for the window's pictures.
// The shipped program has no driver: there this does nothing.
void start_test_driver(AppController& controller);

}  // namespace voradoriva::app
