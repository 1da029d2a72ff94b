#pragma once

#include <cstdint>

namespace voradoriva::platform {

// How the progress in a window's taskbar button looks.
enum class TaskbarState {
    none,           // no progress shown
    indeterminate,  // work runs, its share done is unknown
    normal,
    error,  // shown in red
    paused,
};

// The progress of a top-level window's taskbar button. `window` is the
// window's native handle (an HWND on Windows). Each call returns whether the
// shell took it; a shell without a taskbar list (Wine's, an older Windows) or
// a button that does not exist yet says false, and the button simply shows
// nothing. Call from the thread that owns the window.
bool set_taskbar_progress(std::uintptr_t window, std::uint64_t done, std::uint64_t total);
bool set_taskbar_state(std::uintptr_t window, TaskbarState state);
// The same as set_taskbar_state(window, TaskbarState::none).
bool clear_taskbar_progress(std::uintptr_t window);
// Whether the calling thread reaches the shell's taskbar list at all.
bool taskbar_progress_supported();

// What the program last asked of a taskbar button, whether or not the shell
// took it: the posix stand-in shows nothing, so tests read this.
struct TaskbarRecord {
    std::uintptr_t window = 0;
    TaskbarState state = TaskbarState::none;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    int requests = 0;  // calls since the start
};
TaskbarRecord last_taskbar_request();

namespace detail {
void record_taskbar_progress(std::uintptr_t window, std::uint64_t done, std::uint64_t total);
// A state keeps the last value, except none, which clears it.
void record_taskbar_state(std::uintptr_t window, TaskbarState state);
}  // namespace detail

}  // namespace voradoriva::platform
