/*
 * Drives the program from its first painted screen to the running application. The access check
 * runs on a worker and ends in one of three ways: keys received start the application, a demand
 * for authentication opens the login dialog, and no answer shows the offline screen or updates it.
 * The offline screen's two buttons lead back into the same check, one of them after trying to join
 * the lab Wi-Fi. Every route to success meets in start_app, which runs its body once and reads the
 * keys from the window's state, so they must be stored there first.
 */
#include "app_controller.h"

#include "core/access_gate.h"
#include "core/hudu_api_tool.h"
#include "core/logging.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "platform/environment.h"
#include "ui/shell/customer/customer_services.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/self_update_ui.h"
#include "ui/shell/start_screens.h"
#include "ui/shell/status_footer.h"
#include "ui/worker.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace voradoriva::app {

namespace {

constexpr const char* kConnectLabel = "Connect to Velmor Lab Wi-Fi";

// Runs a callable once, right after the first paint of the watched widget.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QObject* parent, std::function<void()> then) : QObject(parent), m_then(std::move(then)) {}

protected:
    // An event filter sees the paint before the widget handles it, so the callable is posted
    // instead of called: the paint finishes first and the callable runs in a later turn of the
    // loop.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            ui::post_to(this, [then = std::move(m_then)] { then(); });
            // A moved-from std::function has no guaranteed state; clearing it is what makes later
            // paints fail the test above.
            m_then = nullptr;
        }
        // False passes the event on; true would swallow the paint and leave the widget undrawn.
        return false;
    }

private:
    std::function<void()> m_then;
};

}  // namespace

// Fills the table of start-up tasks that start_app works through. It tests each entry before use,
// so an empty one is skipped.
AppController::AppController() : m_window(std::make_unique<ui::shell::MainWindow>())
{
    m_tasks.update_hudu_key = [](ui::shell::MainWindow&, const std::string& key) { core::hudu().update_key(key); };
    m_tasks.perform_update_check = [](ui::shell::MainWindow& window) {
        auto* updater = new ui::shell::SelfUpdateController(window,
                                                            window.mainLayout()->statusFooter()->versionButton());
        updater->report_previous_update();
        updater->perform_update_check();
    };
    m_tasks.initialize_system = [](ui::shell::MainWindow& window) {
        window.mainLayout()->customerServices()->initialize_system();
    };
    m_tasks.update_button_with_hudu = [](ui::shell::MainWindow& window, const QString& id) {
        window.mainLayout()->customerServices()->update_button_with_hudu(id);
    };
}

// Defined here, where MainWindow is a complete type, as the deleter of a unique_ptr requires.
AppController::~AppController() = default;

void AppController::start()
{
    // The rest of the window is built once the loading screen is on display;
    // the start-up benchmark quits at that point instead.
    const bool quit_after_paint = platform::get_env("VORADORIVA_QUIT_AFTER_FIRST_PAINT").value_or("") == "1";
    // Installed before the window is shown, so the first paint cannot slip past the filter.
    m_window->loadingScreen()->installEventFilter(new AfterFirstPaint(m_window.get(), [this, quit_after_paint] {
        if (quit_after_paint)
            std::_Exit(0);
        // Called only for its side effect: the first call builds the layout, and start_app later
        // finds it ready.
        m_window->mainLayout();
    }));
    m_window->showScreen(m_window->loadingScreen());
    m_window->show();
    // The first screen is painted before any network access.
    ui::post_to(this, [this] { startup_check(); });
}

void AppController::startup_check()
{
    // No button is waiting on this first check, so there is nothing to restore and the first
    // callback stays empty.
    check_access({}, [this](const QString& reason) { show_offline(reason); });
}

// The lookup runs on a worker, its result is handled by the second lambda. `answered` may be empty
// and runs first on every outcome; `no_answer` is called untested, so each caller must supply it.
void AppController::check_access(std::function<void()> answered, std::function<void(const QString& reason)> no_answer)
{
    ui::run_async(
        ui::WorkKind::lookup, this, [] { return core::get_remote_keys(); },
        [this, answered = std::move(answered), no_answer = std::move(no_answer)](core::GateResult result) {
            // Runs before the outcome is handled because it re-enables the buttons: Qt ignores
            // setFocus on a disabled widget, so retry_access could not focus its button otherwise.
            if (answered)
                answered();
            if (auto* keys = std::get_if<nlohmann::json>(&result)) {
                // Stored before start_app, which takes no argument and reads the keys from this
                // state.
                m_window->state().remote_keys = std::move(*keys);
                start_app();
            } else if (std::holds_alternative<core::AuthRequired>(result)) {
                show_login();
            } else {
                no_answer(QString::fromStdString(std::get<core::NoAnswer>(result).reason));
            }
        });
}

void AppController::show_offline(const QString& reason)
{
    core::log_info("No answer from the auth endpoint; showing the offline screen");
    ui::shell::OfflineScreen* offline = m_window->offlineScreen();
    // The screen is built on first use; wired here, once, whichever way it was built.
    connect(offline->connectButton(), &QPushButton::clicked, this, &AppController::connect_velmor_lab,
            Qt::UniqueConnection);
    connect(offline->tryAgainButton(), &QPushButton::clicked, this, &AppController::retry_access, Qt::UniqueConnection);
    offline->setCause(reason);
    m_window->showScreen(offline);
    offline->connectButton()->setFocus();
}

void AppController::show_login()
{
    core::log_info("The auth endpoint asks for a one-time password");
    ui::shell::LoginDialog* dialog = m_window->loginDialog();
    // Set before the dialog opens, so a granted login always finds its way to start_app.
    dialog->setGrantedHandler([this] { start_app(); });
    dialog->reset_otp_dialog();
    m_window->clearScreen();
    dialog->open_dialog();
}

void AppController::start_app()
{
    // The three callers each hand over once; a late second answer changes nothing.
    if (m_started)
        return;
    // Set before any work below, so a further call returns at once and the tasks are not posted
    // twice.
    m_started = true;
    // The keys are in: the lab profile with its pass phrase leaves the PC. Not
    // earlier: a password dialog may still need the lab connection to send its code.
    ui::run_detached(ui::WorkKind::probe, [] { core::remove_lab_wifi_profile(); });
    ui::shell::MainWindow& window = *m_window;
    const auto& keys = window.state().remote_keys;
    // Handed over before the tasks below are posted, so the customer button's lookup already has
    // the key.
    if (m_tasks.update_hudu_key)
        m_tasks.update_hudu_key(window, core::key_member(keys, "HUDU_API_KEY"));
    // Held in memory; only the deployment's scripts get them in their environment.
    core::ServiceKeys service_keys;
    for (const char* name : core::SERVICE_KEY_NAMES)
        service_keys.emplace_back(name, core::key_member(keys, name));
    core::set_service_keys(service_keys);
    core::log_info("Access granted; starting the application");

    // The page is chosen before the layout replaces the current screen, so the layout appears with
    // its page in place.
    window.mainLayout()->show_page(0);
    window.showScreen(window.mainLayout());

    // Each starts as its own task on the UI loop, in this order.
    if (m_tasks.perform_update_check)
        ui::post_to(this, [this] { m_tasks.perform_update_check(*m_window); });
    if (m_tasks.initialize_system)
        ui::post_to(this, [this] { m_tasks.initialize_system(*m_window); });
    // Without a saved customer there is nothing to look up, and the last task is not posted.
    const QString customer_id = QString::fromStdString(core::config_text(window.initialConfiguration(), "customer_id"));
    if (m_tasks.update_button_with_hudu && !customer_id.isEmpty())
        ui::post_to(this, [this, customer_id] { m_tasks.update_button_with_hudu(*m_window, customer_id); });
}

// The button stays busy through the whole chain: the netsh worker, the settling time and the
// access check. That blocks a second click and retry_access alike until end_connecting runs.
void AppController::connect_velmor_lab()
{
    ui::shell::OfflineScreen* offline = m_window->offlineScreen();
    ui::material::SpinnerButton* button = offline->connectButton();
    if (button->isBusy())
        return;
    button->setBusy(true);
    button->setLabel(QStringLiteral("Connecting..."));
    offline->tryAgainButton()->setEnabled(false);
    offline->hideError();

    // netsh blocks for a while; on a worker thread the window keeps painting.
    ui::run_async(
        ui::WorkKind::probe, this,
        [passphrase = core::settings().lab_wifi_passphrase] { core::connect_lab_wifi(passphrase); },
        [this] {
            // Whatever netsh did, the Wi-Fi gets its time before the re-check.
            QTimer::singleShot(m_wifi_settle, this, [this] {
                // end_connecting is passed as `answered`, so the buttons recover whether the check
                // brings keys, a login or no answer.
                check_access([this] { end_connecting(); },
                             [this](const QString& reason) {
                                 m_window->offlineScreen()->setCause(reason);
                                 m_window->offlineScreen()->showError(
                                     QStringLiteral("Connection failed. Please connect manually."));
                                 m_window->offlineScreen()->connectButton()->setFocus();
                             });
            });
        });
}

void AppController::end_connecting()
{
    ui::material::SpinnerButton* button = m_window->offlineScreen()->connectButton();
    button->setBusy(false);
    button->setLabel(QString::fromLatin1(kConnectLabel));
    m_window->offlineScreen()->tryAgainButton()->setEnabled(true);
}

void AppController::retry_access()
{
    ui::shell::OfflineScreen* offline = m_window->offlineScreen();
    // Either condition means that a connection attempt or another check is under way; two checks
    // must not overlap.
    if (offline->connectButton()->isBusy() || !offline->tryAgainButton()->isEnabled())
        return;
    // Both buttons are locked, since a connection attempt started now would run a second check
    // beside this one.
    set_offline_buttons_enabled(false);
    offline->tryAgainButton()->setText(QStringLiteral("Checking..."));
    offline->hideError();
    check_access(
        [this] {
            set_offline_buttons_enabled(true);
            m_window->offlineScreen()->tryAgainButton()->setText(QStringLiteral("Try Again"));
        },
        [this](const QString& reason) {
            m_window->offlineScreen()->setCause(reason);
            m_window->offlineScreen()->tryAgainButton()->setFocus();
        });
}

void AppController::set_offline_buttons_enabled(bool enabled)
{
    ui::shell::OfflineScreen* offline = m_window->offlineScreen();
    offline->connectButton()->setEnabled(enabled);
    offline->tryAgainButton()->setEnabled(enabled);
}

}  // namespace voradoriva::app
