#include "platform/taskbar_progress.h"
#include "wine_support.h"

#include <gtest/gtest.h>

using namespace voradoriva;

namespace {

// A shown top-level window, as the program's own, with its messages pumped
// for a moment so that the shell can give it a taskbar button.
struct TopWindow {
    HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"VoradoRiva taskbar test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    TopWindow()
    {
        if (!hwnd)
            return;
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        const DWORD until = ::GetTickCount() + 500;
        for (MSG msg; ::GetTickCount() < until;) {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            ::Sleep(10);
        }
    }
    ~TopWindow()
    {
        if (hwnd)
            ::DestroyWindow(hwnd);
    }
    std::uintptr_t handle() const { return reinterpret_cast<std::uintptr_t>(hwnd); }
};

}  // namespace

TEST(Win32Taskbar, ProgressReachesTheButtonOrFailsCleanly)
{
    // No window behind the handle: refused, and still noted as asked.
    const int before = platform::last_taskbar_request().requests;
    EXPECT_FALSE(platform::set_taskbar_progress(0, 1, 2));
    EXPECT_FALSE(platform::set_taskbar_state(0, platform::TaskbarState::error));
    EXPECT_EQ(platform::last_taskbar_request().requests, before + 2);
    EXPECT_EQ(platform::last_taskbar_request().state, platform::TaskbarState::error);

    TopWindow window;
    const DWORD made = window.hwnd ? 0 : ::GetLastError();
    const bool list = platform::taskbar_progress_supported();
    if (!window.hwnd && test::running_on_wine())
        GTEST_SKIP() << "Wine gap: without a display driver Wine makes no window (error " << made
                     << "), so there is no taskbar button; the shell's taskbar list "
                     << (list ? "was made" : "could not be made");
    ASSERT_TRUE(window.hwnd) << made;
    EXPECT_TRUE(list);
    const bool value = platform::set_taskbar_progress(window.handle(), 30, 100);
    const bool paused = platform::set_taskbar_state(window.handle(), platform::TaskbarState::paused);
    const bool cleared = platform::clear_taskbar_progress(window.handle());
    const auto last = platform::last_taskbar_request();
    EXPECT_EQ(last.window, window.handle());
    EXPECT_EQ(last.state, platform::TaskbarState::none);
    EXPECT_EQ(last.total, 0u);
    if (test::running_on_wine() && !(value && paused && cleared))
        GTEST_SKIP() << "Wine gap: its shell's taskbar list refuses progress for a window's button (value " << value
                     << ", state " << paused << ", clear " << cleared << ")";
    EXPECT_TRUE(value);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(cleared);
}
