#pragma once

#include <QObject>

#include <memory>

namespace voradoriva::ui {

namespace shell {
class MainWindow;
}

// Runs the start-up sequence: window, loading screen, access gate, first screen.
class AppController : public QObject {
public:
    AppController();
    ~AppController() override;

    void start();
    shell::MainWindow* window() const { return m_window.get(); }

    void startup_check();
    void start_app();

private:
    void show_offline();
    void show_login();

    std::unique_ptr<shell::MainWindow> m_window;
};

}  // namespace voradoriva::ui
