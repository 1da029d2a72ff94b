/*
 * Keeps the latest taskbar request in one process-wide record. The record functions overwrite it
 * and count the request under a mutex, and readers get a copy taken under the same mutex.
 */
#include "taskbar_progress.h"

#include <mutex>

namespace voradoriva::platform {

namespace {
std::mutex g_taskbar_mutex;
TaskbarRecord g_taskbar_record;
}  // namespace

namespace detail {

void record_taskbar_progress(std::uintptr_t window, std::uint64_t done, std::uint64_t total)
{
    std::lock_guard lock(g_taskbar_mutex);
    g_taskbar_record.window = window;
    // A new value also ends an error or paused state, which must be set again afterwards if it
    // should stay.
    g_taskbar_record.state = TaskbarState::normal;
    g_taskbar_record.done = done;
    g_taskbar_record.total = total;
    ++g_taskbar_record.requests;
}

void record_taskbar_state(std::uintptr_t window, TaskbarState state)
{
    std::lock_guard lock(g_taskbar_mutex);
    g_taskbar_record.window = window;
    g_taskbar_record.state = state;
    if (state == TaskbarState::none)
        g_taskbar_record.done = g_taskbar_record.total = 0;
    ++g_taskbar_record.requests;
}

}  // namespace detail

TaskbarRecord last_taskbar_request()
{
    std::lock_guard lock(g_taskbar_mutex);
    return g_taskbar_record;
}

bool clear_taskbar_progress(std::uintptr_t window) { return set_taskbar_state(window, TaskbarState::none); }

}  // namespace voradoriva::platform
