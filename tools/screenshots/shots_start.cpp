// The start: loading, offline and login screens; the window's own dialogs
// (About, the quit question); the Windows Update loop's start from the
// Dashboard; the audio/video check on a machine without devices.

#include "core/update_loop.h"
#include "fake_page_host.h"
#include "shots.h"
#include "support_fakes.h"
#include "tst_shell_fakes.h"
#include "ui/material/page_dialog.h"
#include "ui/pages/audio_video/audio_video_dialog.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/quit_question.h"
#include "ui/shell/start_screens.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <memory>

using namespace voradoriva;
using ui::shell::MainWindow;

namespace {

// The window on the main layout at the Dashboard.
bool open_dashboard(MainWindow& window)
{
    // Index 0 is the Dashboard. It is chosen before the main layout is shown, so no other page
    // flashes up or starts work first.
    window.mainLayout()->show_page(0);
    window.showScreen(window.mainLayout());
    return shots::show_at_size(window);
}

}  // namespace

// Every function starts with a fresh environment holding the stored customer and builds its window
// afterwards. The last dialog is closed or answered at the end, so the window is not destroyed
// underneath it.
class StartShots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { shots::add_sizes(); }

    void gate_screens()
    {
        test::GateTestEnv env;
        shots::write_customer(env.dir.path());
        MainWindow window;
        QVERIFY(shots::show_at_size(window));
        // Nothing has been asked of the window yet, so its own first screen is shot.
        VR_SHOT_WINDOW(window, "loading");

        window.showScreen(window.offlineScreen());
        window.offlineScreen()->setCause(
            QStringLiteral("Failed to connect to velmor.example port 443 after 10002 ms: Timeout was reached"));
        VR_SHOT_WINDOW(window, "offline");

        ui::shell::LoginDialog* login = window.loginDialog();
        // The offline screen goes first, as the picture is composed with whatever the window shows
        // behind the dialog.
        window.clearScreen();
        login->reset_otp_dialog();
        login->open_dialog();
        VR_SHOT_DIALOG(window, login, "login");
        // The dialog stays open from here on; the error and then the lockout are set on the same
        // one.
        login->set_otp_error(QString::fromLatin1(ui::shell::OTP_INCOMPLETE_MESSAGE));
        VR_SHOT_DIALOG(window, login, "login-error");
        login->run_otp_lockout(30);
        VR_SHOT_DIALOG(window, login, "login-locked");
        login->done(0);
    }

    void window_dialogs()
    {
        test::GateTestEnv env;
        shots::write_customer(env.dir.path());
        MainWindow window;
        QVERIFY(open_dashboard(window));
        window.mainLayout()->open_about_dialog();
        VR_SHOT_DIALOG(window, window.mainLayout()->aboutDialog(), "about");
        window.mainLayout()->close_about_dialog();

        // Set by hand: no deployment runs here, and the flag alone makes request_quit() ask.
        window.state().deployment_running = true;
        window.request_quit();
        QVERIFY(window.quitQuestion());
        VR_SHOT_DIALOG(window, window.quitQuestion(), "quit-while-running");
        window.quitQuestion()->noButton()->click();
        // The pointer turns null once the question is gone; just then is the flag lowered, so the
        // question is answered in the state it was asked in.
        QTRY_VERIFY(!window.quitQuestion());
        window.state().deployment_running = false;
    }

    // The question, then the set-up while it runs (held until shot).
    void windows_updates()
    {
        test::GateTestEnv env;
        shots::write_customer(env.dir.path());
        // Shared, because the set-up below keeps its own reference and may still be using the gate
        // when this function has moved on.
        auto gate = std::make_shared<test::Gate>();
        // Closed before the set-up can start, so that pass() is sure to stop it.
        gate->hold();
        test::FakePageHost window;
        window.update_loop_setup = [gate](const core::UpdateLoopReport& report) -> std::pair<bool, std::string> {
            // Two stages done, the modules being installed when the shot is taken.
            for (auto step : {core::UpdateLoopStep::loop_script, core::UpdateLoopStep::preparation}) {
                report(step, core::StepOutcome::running);
                report(step, core::StepOutcome::done);
            }
            // No "done" follows for this stage, which leaves it shown as the one in progress.
            report(core::UpdateLoopStep::modules, core::StepOutcome::running);
            // Blocks until release() below. The set-up must therefore run on another thread than
            // this function, which takes the picture in the meantime.
            gate->pass();
            return {false, "the shot is taken"};
        };
        QVERIFY(open_dashboard(window));
        auto* page = dynamic_cast<ui::pages::DashboardPage*>(window.mainLayout()->currentPage());
        QVERIFY(page);
        // The card may stand below the fold at the smaller size.
        for (QWidget* w = page->updatesButton(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                // The loop climbs from the button through its parents and stops at the nearest
                // scroll area.
                area->ensureWidgetVisible(page->updatesButton());
                break;
            }
        page->updatesButton()->click();
        // A QPointer turns null when the dialog is deleted. The wait after "Start" looks at it
        // again, and a plain pointer could dangle by then.
        QPointer<ui::material::PageDialog> question = window.findChild<ui::material::PageDialog*>(
            QStringLiteral("start_updates_dialog"));
        QVERIFY(question);
        VR_SHOT_DIALOG(window, question, "windows-updates-question");
        question->action(QStringLiteral("Start"))->click();
        // Both are needed: the set-up has started, and the question no longer covers the window.
        QTRY_VERIFY(window.state().update_loop_setup_running && (!question || !question->isVisible()));
        VR_SHOT_WINDOW(window, "windows-updates-running");
        gate->release();
        // Waits for the set-up to end after the gate opens, so it is not still reporting to a
        // window that is being destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!window.state().update_loop_setup_running, 20000);
    }

    void audio_video_without_devices()
    {
        test::GateTestEnv env;
        shots::write_customer(env.dir.path());
        MainWindow window;
        QVERIFY(open_dashboard(window));
        // Answers with an empty device list and a reason, so the picture is the same on a machine
        // that does have a camera.
        ui::pages::AudioVideoDeviceLoader none = [] {
            return ui::pages::LoadedAudioVideoDevices{{}, "no camera or audio device was found"};
        };
        auto* dialog = new ui::pages::AudioVideoDialog(window.mainLayout()->currentPage(), [](bool) {}, none, {});
        dialog->trigger_start();
        // The text appears once the loader's answer has been taken in, so the shot waits for it
        // and not for a fixed time.
        QTRY_VERIFY(dialog->statusText()->text().contains(QStringLiteral("cannot be tested")));
        VR_SHOT_DIALOG(window, dialog, "audio-video-no-devices");
        // Deleted while the page it was created on still exists.
        delete dialog;
    }
};

int voradoriva::shots::run_start_shots(int argc, char** argv)
{
    StartShots shots;
    // Returns the failures of this group, which main() adds to those of the others.
    return QTest::qExec(&shots, argc, argv);
}

#include "shots_start.moc"
