#include "app_controller.h"

#include "core/access_gate.h"
#include "core/logging.h"
#include "platform/environment.h"
#include "shell/main_window.h"
#include "shell/start_screens.h"
#include "worker.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace voradoriva::ui {

namespace {

// Quits right after the first paint of the loading screen; used by the
// start-up benchmark.
class FirstPaintQuit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool m_done = false;
};

}  // namespace

AppController::AppController() : m_window(std::make_unique<shell::MainWindow>()) {}

AppController::~AppController() = default;

void AppController::start()
{
    if (platform::get_env("VORADORIVA_QUIT_AFTER_FIRST_PAINT").value_or("") == "1")
        m_window->loadingScreen()->installEventFilter(new FirstPaintQuit(m_window.get()));
    m_window->showScreen(m_window->loadingScreen());
    m_window->show();
    // The first screen is painted before any network access.
    QTimer::singleShot(0, this, [this] { startup_check(); });
}

void AppController::startup_check()
{
    run_async(this, [] { return core::get_remote_keys(); }, [this](core::GateResult result) {
        if (auto* keys = std::get_if<nlohmann::json>(&result)) {
            m_window->state().remote_keys = *keys;
            start_app();
        } else if (std::holds_alternative<core::AuthRequired>(result)) {
            show_login();
        } else {
            show_offline();
        }
    });
}

void AppController::show_offline()
{
    m_window->showScreen(m_window->offlineScreen());
    m_window->offlineScreen()->connectButton()->setFocus();
}

void AppController::show_login()
{
    // The login dialog arrives with the access gate's screens.
    show_offline();
}

void AppController::start_app()
{
    const auto& keys = m_window->state().remote_keys;
    for (const char* name : {"HUDU_API_KEY", "ATERA_API_KEY", "POWER_AUTOMATE_UPLOAD_URL"})
        platform::set_env(name, core::key_member(keys, name));
    core::log_info("Access granted; starting the application");
}

}  // namespace voradoriva::ui
