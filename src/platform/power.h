#pragma once

namespace voradoriva::platform {

// Keeps the system and the display from going to sleep while it lives, without
// changing the PC's power settings: nothing outlasts the process, whatever ends
// it. Windows ties the request to the calling thread, so make and destroy it
// on the same thread. The posix stand-in only counts.
class KeepAwake {
public:
    KeepAwake();
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;
};

// How many KeepAwake objects live in this process (for tests).
int keep_awake_holds();

}  // namespace voradoriva::platform
