#pragma once

#include "core/config_store.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <nlohmann/json.hpp>

namespace voradoriva::ui::material {
class SnackBar;
}

namespace voradoriva::ui::shell {

class LoadingScreen;
class OfflineScreen;
class LoginDialog;
class MainLayout;

// Failed one-time-password attempts since the start; only a success resets it.
struct OtpLockout {
    int fail_count = 0;
    bool locked = false;   // while a countdown runs
};

// Values that outlive every rebuild of a page; touched only on the UI thread.
struct AppState {
    bool deployment_running = false;
    bool resume_dialog_open = false;
    // The key set; held in memory only, never written to a file or the log.
    nlohmann::json remote_keys = nlohmann::json::object();
    std::function<void()> go_to_file_downloads;
    bool otp_busy = false;
    OtpLockout otp_lockout;
    // The Dashboard's last results; absent until it has checked (no warning).
    std::optional<bool> sys_check_error;
    // The antivirus check: (state word, display text).
    std::optional<std::pair<std::string, std::string>> tm_check_result;
    // Names of files whose download runs; a download goes on when its page is
    // left, so a page built again still shows it as busy.
    std::set<QString> downloads_busy;
};

// The one window. It assembles the screens; pages and dialogs live elsewhere.
class MainWindow : public QWidget {
public:
    using KeyHandler = std::function<bool(QKeyEvent*)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() { return m_state; }
    LoadingScreen* loadingScreen() const { return m_loading; }
    OfflineScreen* offlineScreen() const { return m_offline; }
    LoginDialog* loginDialog() const { return m_login; }
    // Built on first use: the loading screen is painted before the rest.
    MainLayout* mainLayout() const;
    bool hasMainLayout() const { return m_main != nullptr; }
    // Runs once, right after the main layout has been built.
    void setMainLayoutBuiltHandler(std::function<void(MainLayout&)> handler) { m_on_main_built = std::move(handler); }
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

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool defaultKeyHandler(QKeyEvent* event);
    void placeFloatingActionButton();

    AppState m_state;
    core::ConfigRecord m_initial_config;
    QStackedLayout* m_stack;
    QWidget* m_blank;
    LoadingScreen* m_loading;
    OfflineScreen* m_offline;
    LoginDialog* m_login;
    mutable MainLayout* m_main = nullptr;
    std::function<void(MainLayout&)> m_on_main_built;
    material::SnackBar* m_snack;
    QPointer<QWidget> m_fab;
    KeyHandler m_key_handler;
};

}  // namespace voradoriva::ui::shell
