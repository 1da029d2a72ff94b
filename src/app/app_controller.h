#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace voradoriva::ui::shell {
class MainWindow;
}

namespace voradoriva::app {

// What start_app starts once the key set is in and the main layout shows.
// The controller fills each with the real task; a test replaces or empties
// them, and an empty one is skipped.
struct StartTasks {
    // The Hudu client takes its key (the key set's HUDU_API_KEY).
    std::function<void(ui::shell::MainWindow&, const std::string& hudu_key)> update_hudu_key;
    // Self-update: perform_update_check.
    std::function<void(ui::shell::MainWindow&)> perform_update_check;
    // Computer type: initialize_system.
    std::function<void(ui::shell::MainWindow&)> initialize_system;
    // Customer name: update_button_with_hudu, only when a customer number was
    // stored when the window was built.
    std::function<void(ui::shell::MainWindow&, const QString& customer_id)> update_button_with_hudu;
};

// Runs the start-up sequence: window, loading screen, access gate, first screen.
class AppController : public QObject {
public:
    AppController();
    ~AppController() override;

    void start();
    ui::shell::MainWindow* window() const { return m_window.get(); }

    void setStartTasks(StartTasks tasks) { m_tasks = std::move(tasks); }
    // How long the lab Wi-Fi gets to come up before the gate is asked again.
    void setWifiSettleTime(std::chrono::milliseconds wait) { m_wifi_settle = wait; }

    void startup_check();
    void start_app();
    void connect_velmor_lab();

private:
    // Asks the auth endpoint off the UI thread; `answered` runs first on any
    // outcome, then the keys start the app, a login request opens the dialog
    // and no answer runs `no_answer`.
    void check_access(std::function<void()> answered, std::function<void(const QString& reason)> no_answer);
    void show_offline(const QString& reason);
    // The offline screen's "Try Again": asks the auth endpoint once more.
    void retry_access();
    void set_offline_buttons_enabled(bool enabled);
    void show_login();
    void end_connecting();

    std::unique_ptr<ui::shell::MainWindow> m_window;
    StartTasks m_tasks;
    std::chrono::milliseconds m_wifi_settle{5000};
    bool m_started = false;
};

}  // namespace voradoriva::app
