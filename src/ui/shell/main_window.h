#pragma once

#include <QKeyEvent>
#include <QStackedLayout>
#include <QWidget>

#include <functional>
#include <nlohmann/json.hpp>

namespace voradoriva::ui::material {
class SnackBar;
}

namespace voradoriva::ui::shell {

class LoadingScreen;
class OfflineScreen;

// Values that outlive every rebuild of a page; touched only on the UI thread.
struct AppState {
    bool deployment_running = false;
    bool resume_dialog_open = false;
    nlohmann::json remote_keys = nlohmann::json::object();
    std::function<void()> go_to_file_downloads;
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
    material::SnackBar* snackBar() const { return m_snack; }

    // Exactly one of the screens (or the main layout) is the window's content.
    void showScreen(QWidget* screen);
    QWidget* currentScreen() const;
    void addScreen(QWidget* screen);

    // The window-wide key handler; pages may install their own. Escape ends
    // the application under the default one.
    void setKeyHandler(KeyHandler handler);
    void restoreDefaultKeyHandler();

    // Hook for tests: called instead of ending the process.
    static void setTerminateHookForTests(std::function<void()> hook);

    // Ends the application (the one way out).
    static void terminate();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool defaultKeyHandler(QKeyEvent* event);

    AppState m_state;
    QStackedLayout* m_stack;
    LoadingScreen* m_loading;
    OfflineScreen* m_offline;
    material::SnackBar* m_snack;
    KeyHandler m_key_handler;
};

}  // namespace voradoriva::ui::shell
