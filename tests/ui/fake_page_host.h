#pragma once
// The window as a page host whose requests a test answers: each hook, when
// set, stands in for what the window would do.

#include "ui/shell/main_window.h"
#include "ui/shell/update_loop_setup.h"

#include <functional>
#include <utility>

namespace voradoriva::test {

class FakePageHost : public ui::shell::MainWindow {
public:
    std::function<void(ui::shell::PageId)> navigate_hook;
    std::function<ui::shell::AudioVideoDialogEntry(QWidget* page, std::function<void(bool)> on_complete)>
        audio_video_hook;
    // The blocking set-up behind the window's own update loop start.
    ui::shell::UpdateLoopSetup update_loop_setup;

    void navigate(ui::shell::PageId page) override
    {
        if (navigate_hook)
            navigate_hook(page);
        else
            MainWindow::navigate(page);
    }
    ui::shell::AudioVideoDialogEntry open_audio_video_dialog(QWidget* page,
                                                             std::function<void(bool)> on_complete) override
    {
        if (audio_video_hook)
            return audio_video_hook(page, std::move(on_complete));
        return MainWindow::open_audio_video_dialog(page, std::move(on_complete));
    }
    bool start_update_loop_setup(std::function<void(bool)> finished, std::function<void()> stepped) override
    {
        return ui::shell::start_update_loop_setup(*this, std::move(finished), update_loop_setup, std::move(stepped));
    }
};

}  // namespace voradoriva::test
