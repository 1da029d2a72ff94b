#pragma once

#include "core/config_store.h"
#include "page_host.h"
#include "platform/seam.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace voradoriva::ui::material {
class SnackBar;
}

namespace voradoriva::ui::shell {

class LoadingScreen;
class OfflineScreen;
class LoginDialog;
class QuitQuestionDialog;
class MainLayout;
class TaskbarProgress;

// The one window. It assembles the screens; pages and dialogs live elsewhere.
class MainWindow : public QWidget, public PageHost {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() override { return m_state; }
    QWidget* hostWidget() override { return this; }
    void navigate(PageId page) override;
    void show_snack_bar(const QString& text, int msec = 4000) override;
    AudioVideoDialogEntry open_audio_video_dialog(QWidget* page, std::function<void(bool)> on_complete) override;
    bool start_update_loop_setup(std::function<void(bool)> finished, std::function<void()> stepped) override;
    void report_progress(ProgressKind kind, const QString& name, std::uint64_t done, std::uint64_t total,
                         bool failed = false) override;
    void end_progress(ProgressKind kind, const QString& name) override;

    LoadingScreen* loadingScreen() const { return m_loading; }
    // Built on first use: the loading screen is painted before the rest.
    OfflineScreen* offlineScreen() const;
    LoginDialog* loginDialog() const;
    MainLayout* mainLayout() const;
    material::SnackBar* snackBar() const { return m_snack; }
    // The configuration as loaded once when the window was built.
    const core::ConfigRecord& initialConfiguration() const { return m_initial_config; }

    // Exactly one of the screens (or the main layout) is the window's content.
    void showScreen(QWidget* screen);
    // Removes all content (the window stays empty, e.g. under the login dialog).
    void clearScreen();
    QWidget* currentScreen() const;

    // Escape ends the application under the default key handler.
    void setKeyHandler(KeyHandler handler) override;
    void restoreDefaultKeyHandler() override;

    // The floating action button sits at the bottom right of the page area,
    // mostly in its padding; setting another replaces (and deletes) the
    // previous one.
    void setFloatingActionButton(QWidget* button) override;
    QWidget* floatingActionButton() const { return m_fab; }
    void removeFloatingActionButton() override;
    int floatingActionButtonOverlap() const override;

    // Ends the application (the one way out): core::terminate_app, unless a
    // test has put in what is called instead.
    static void terminate();
    static platform::Seam<std::function<void()>>& terminate_seam();
    void end_program() override { terminate(); }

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
    std::unique_ptr<TaskbarProgress> m_taskbar;
};

}  // namespace voradoriva::ui::shell
