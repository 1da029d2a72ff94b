#include "../taskbar_progress.h"
#include "win32_util.h"

#include <objbase.h>
#include <shobjidl.h>

namespace voradoriva::platform {

namespace {

// The shell's taskbar list object and the interface of its progress calls.
constexpr CLSID kTaskbarListClass = {0x56fdf344, 0xfd6d, 0x11d0, {0x95, 0x8a, 0x00, 0x60, 0x97, 0xc9, 0xa0, 0x90}};
constexpr IID kTaskbarList3 = {0xea1afb91, 0x9e28, 0x4b86, {0x90, 0xe9, 0x9e, 0x9f, 0x8a, 0x5e, 0xef, 0xaf}};

// One object per thread, made on first use; the thread that owns the window
// keeps it for its life. A shell that cannot make it is not asked again.
struct TaskbarList {
    ITaskbarList3* list = nullptr;
    bool unavailable = false;
};
thread_local TaskbarList t_taskbar;

ITaskbarList3* taskbar_list()
{
    if (t_taskbar.list || t_taskbar.unavailable)
        return t_taskbar.list;
    // The UI thread normally has COM already (Qt starts OLE there); a thread
    // in the other apartment kind still reaches the object through COM.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) {
        t_taskbar.unavailable = true;
        return nullptr;
    }
    void* object = nullptr;
    if (FAILED(::CoCreateInstance(kTaskbarListClass, nullptr, CLSCTX_INPROC_SERVER, kTaskbarList3, &object)) ||
        !object) {
        t_taskbar.unavailable = true;
        return nullptr;
    }
    auto* list = static_cast<ITaskbarList3*>(object);
    if (FAILED(list->HrInit())) {
        list->Release();
        t_taskbar.unavailable = true;
        return nullptr;
    }
    t_taskbar.list = list;
    return list;
}

TBPFLAG flag_of(TaskbarState state)
{
    switch (state) {
    case TaskbarState::indeterminate: return TBPF_INDETERMINATE;
    case TaskbarState::normal: return TBPF_NORMAL;
    case TaskbarState::error: return TBPF_ERROR;
    case TaskbarState::paused: return TBPF_PAUSED;
    case TaskbarState::none: break;
    }
    return TBPF_NOPROGRESS;
}

// The handle arrives as a number.
HWND window_of(std::uintptr_t window)
{
    return reinterpret_cast<HWND>(window);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

bool set_taskbar_progress(std::uintptr_t window, std::uint64_t done, std::uint64_t total)
{
    detail::record_taskbar_progress(window, done, total);
    ITaskbarList3* list = taskbar_list();
    // Before the shell has made the window's button the call fails; a later
    // one succeeds.
    return list && ::IsWindow(window_of(window)) && SUCCEEDED(list->SetProgressValue(window_of(window), done, total));
}

bool set_taskbar_state(std::uintptr_t window, TaskbarState state)
{
    detail::record_taskbar_state(window, state);
    ITaskbarList3* list = taskbar_list();
    return list && ::IsWindow(window_of(window)) &&
           SUCCEEDED(list->SetProgressState(window_of(window), flag_of(state)));
}

bool taskbar_progress_supported() { return taskbar_list() != nullptr; }

}  // namespace voradoriva::platform
