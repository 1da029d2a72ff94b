#pragma once

#include "core/config_store.h"
#include "core/system_probes.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace voradoriva::ui::material {
class SnackBar;
}

namespace voradoriva::ui::shell {

class LoadingScreen;
class OfflineScreen;
class LoginDialog;
class QuitQuestionDialog;
class MainLayout;

// Failed one-time-password attempts since the start; only a success resets it.
struct OtpLockout {
    int fail_count = 0;
    bool locked = false;  // while a countdown runs
};

// The audio and video check dialog as the Dashboard uses it: the dialog,
// attached to the window, and the function that opens it and starts the test.
struct AudioVideoDialogEntry {
    QPointer<QWidget> dialog;
    std::function<void()> start;
};

// A probe the Dashboard runs in the background: the number of the newest run
// and whether it is still under way. Only the newest run's result is kept.
struct ProbeRun {
    unsigned latest = 0;
    bool running = false;
};

// Values that outlive every rebuild of a page; touched only on the UI thread.
struct AppState {
    bool deployment_running = false;
    bool resume_dialog_open = false;
    // The Deployment page's checked boxes, kept across visits until a run
    // starts; nothing before the page was first left.
    std::optional<std::vector<std::string>> deployment_selection;
    // The start of the stored run whose remaining tasks were taken with
    // "Resume": it is not asked about again while the program runs.
    std::string resume_taken_for;
    // The Windows Update loop set-up runs on a worker; while it does, neither
    // a second set-up nor a deployment may start.
    bool update_loop_setup_running = false;
    // The key set; held in memory only, never written to a file or the log.
    nlohmann::json remote_keys = nlohmann::json::object();
    std::function<void()> go_to_file_downloads;
    bool otp_busy = false;
    OtpLockout otp_lockout;
    // The Dashboard's five system-check statuses, keyed "os", "arch", "win",
    // "act", "drv"; empty until a check has finished and after a refresh.
    std::map<std::string, core::CheckStatus> system_check_results;
    // Whether the last finished system check had an "error"; absent until the
    // first check has finished (no pre-flight warning then).
    std::optional<bool> sys_check_error;
    // The antivirus check: (state word, display text).
    std::optional<core::CheckStatus> tm_check_result;
    // The hardware record; empty while none has been read (a failed read too).
    std::optional<core::HardwareInfo> device_info_results;
    QPointer<QWidget> audio_video_dialog;
    // The Dashboard page on screen, if any: finished probes update it.
    QPointer<QWidget> dashboard_page;
    ProbeRun system_check_run;
    ProbeRun tm_check_run;
    ProbeRun hw_check_run;

    // Entry points of other modules that the Dashboard's cards call, set when
    // the application is assembled. The audio and video check: makes the
    // dialog for the page; `on_complete` receives whether the test passed.
    std::function<AudioVideoDialogEntry(QWidget* page, std::function<void(bool passed)> on_complete)>
        open_audio_video_dialog;
    // The Windows Update loop set-up: (success, message). Blocks; the page
    // runs it on a worker thread.
    std::function<std::pair<bool, std::string>()> run_update_loop_setup;
    // Names of files whose download runs; a download goes on when its page is
    // left, so a page built again still shows it as busy.
    std::set<QString> downloads_busy;
    // Other work a quit would cut short, by the name the quit question uses
    // ("The domain join"): one entry per piece that runs.
    std::multiset<QString> work_running;
    void begin_work(const QString& name) { work_running.insert(name); }
    void end_work(const QString& name)
    {
        if (auto it = work_running.find(name); it != work_running.end())
            work_running.erase(it);
    }
};

// The one window. It assembles the screens; pages and dialogs live elsewhere.
class MainWindow : public QWidget {
public:
    using KeyHandler = std::function<bool(QKeyEvent*)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() { return m_state; }
    LoadingScreen* loadingScreen() const { return m_loading; }
    // Built on first use: the loading screen is painted before the rest.
    OfflineScreen* offlineScreen() const;
    LoginDialog* loginDialog() const;
    MainLayout* mainLayout() const;
    bool hasMainLayout() const { return m_main != nullptr; }
    material::SnackBar* snackBar() const { return m_snack; }
    // The configuration as loaded once when the window was built.
    const core::ConfigRecord& initialConfiguration() const { return m_initial_config; }

    // Exactly one of the screens (or the main layout) is the window's content.
    void showScreen(QWidget* screen);
    // Removes all content (the window stays empty, e.g. under the login dialog).
    void clearScreen();
    QWidget* currentScreen() const;
    void addScreen(QWidget* screen);

    // The window-wide key handler; pages may install their own. Escape ends
    // the application under the default one.
    void setKeyHandler(KeyHandler handler);
    void restoreDefaultKeyHandler();

    // One optional floating action button over the bottom right of the page
    // area. The window takes ownership; setting another replaces (and deletes)
    // the previous one. Every page change removes it.
    void setFloatingActionButton(QWidget* button);
    QWidget* floatingActionButton() const { return m_fab; }
    void removeFloatingActionButton();

    // Hook for tests: called instead of ending the process.
    static void setTerminateHookForTests(std::function<void()> hook);

    // Ends the application (the one way out).
    static void terminate();

    // A close or Escape: ends the application, after asking while work would
    // be cut short. Refused while the Windows Update loop is being set up.
    void request_quit();
    QuitQuestionDialog* quitQuestion() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool defaultKeyHandler(QKeyEvent* event);
    bool has_open_dialog() const;
    void placeFloatingActionButton();

    AppState m_state;
    core::ConfigRecord m_initial_config;
    QStackedLayout* m_stack;
    QWidget* m_blank;
    LoadingScreen* m_loading;
    mutable OfflineScreen* m_offline = nullptr;
    mutable LoginDialog* m_login = nullptr;
    mutable MainLayout* m_main = nullptr;
    material::SnackBar* m_snack;
    QPointer<QWidget> m_fab;
    QPointer<QuitQuestionDialog> m_quit_question;
    KeyHandler m_key_handler;
};

}  // namespace voradoriva::ui::shell
