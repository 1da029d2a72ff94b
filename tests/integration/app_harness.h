#pragma once

// The application started the way main() starts it, in a child process of a
// test or bench program, acting as the technician through the window's own
// input. The shipped program carries no switch for any of this: the child is
// the test program itself in a harness mode chosen by an environment variable.
//
// Child side: report() one JSON line per event on stdout; start_application()
// runs main()'s start-up and hands the window to an action. Parent side:
// AppProcess starts the child and reads its events.

#include "core/error_alerts.h"
#include "core/logging.h"
#include "core/resources.h"
#include "core/settings.h"
#include "kit_qt.h"
#include "net/curl_http.h"
#include "platform/single_instance.h"
#include "support_env.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/pages/deployment/deployment_page.h"
#include "ui/pages/deployment/deployment_selection.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/nav_rail.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include "app/app_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace voradoriva::test::harness {

constexpr int kWait = 60000;

// --- the child: the application and the technician -----------------------------------------

// One line of JSON on stdout per thing the parent wants to know.
inline void report(const nlohmann::json& event)
{
    std::printf("%s\n", event.dump().c_str());
    std::fflush(stdout);
}

[[noreturn]] inline void fail(const std::string& why)
{
    report({{"event", "error"}, {"why", why}});
    std::_Exit(2);
}

template <typename F>
void wait_until(F ready, const std::string& what, int ms = kWait)
{
    if (!QTest::qWaitFor(ready, ms))
        fail("timed out waiting for " + what);
}

inline ui::pages::DeploymentPage* deployment_page(ui::shell::MainWindow& window)
{
    return dynamic_cast<ui::pages::DeploymentPage*>(window.mainLayout()->currentPage());
}

inline ui::material::PageDialog* open_dialog(ui::shell::MainWindow& window)
{
    ui::pages::DeploymentPage* page = deployment_page(window);
    return page ? page->openDialog() : nullptr;
}

// Opens a page from the rail, as a click would.
inline void open_page(ui::shell::MainWindow& window, int index)
{
    wait_until([&] { return window.currentScreen() == window.mainLayout(); }, "the main layout");
    ui::shell::NavRail* rail = window.mainLayout()->navRail();
    QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(index).center());
}

inline ui::pages::DeploymentPage& open_deployment_page(ui::shell::MainWindow& window)
{
    open_page(window, ui::shell::MainLayout::kDeploymentIndex);
    ui::pages::DeploymentPage* page = deployment_page(window);
    if (!page || !page->selection())
        fail("the rail did not open the Deployment page");
    // The page reads the resume record on the store queue; a step queued
    // after it answers after it.
    auto settled = std::make_shared<bool>(false);
    ui::after_pending_writes(&window, [settled] { *settled = true; });
    wait_until([settled] { return *settled; }, "the resume record");
    return *page;
}

// Clicks a dialog's action by its text.
inline void answer(ui::material::PageDialog& dialog, const char* action)
{
    QPushButton* button = dialog.action(QString::fromUtf8(action));
    if (!button)
        fail(std::string("the dialog has no action ") + action);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The Start button, then the confirmation's start action (with or without warnings).
inline void start_deployment(ui::shell::MainWindow& window)
{
    QWidget* start = window.floatingActionButton();
    if (!start)
        fail("no Start button");
    QTest::mouseClick(start, Qt::LeftButton);
    wait_until([&] { return open_dialog(window) != nullptr; }, "the confirmation");
    ui::material::PageDialog* confirm = open_dialog(window);
    answer(*confirm, confirm->action("Start Anyway") ? "Start Anyway" : "Start");
    wait_until([&] { return deployment_page(window)->progressScreen() != nullptr; }, "the progress screen");
}

// The start-up of main(), then `act` with the window once the event loop runs.
inline int start_application(int argc, char** argv, std::function<void(ui::shell::MainWindow&)> act)
{
    core::set_resource_dir(core::resource_dir());  // the working directory: data/
    if (!core::setup_application_log())
        fail("no log folder");
    core::Logger::instance().set_second_sink(std::make_shared<core::UploadErrorHandler>());
    auto settings = core::load_settings();
    if (!platform::acquire_single_instance_lock())
        fail("the single-instance lock is still held");
    // Never destroyed, as in the program: work still running may use it.
    core::set_http_client(new net::CurlHttpClient(settings.settings.extra_ca_file));

    QApplication app(argc, argv);
    ui::apply_dark_theme(app);
    app::AppController controller;
    controller.start();
    QTimer::singleShot(0, &app, [&] { act(*controller.window()); });
    return app.exec();
}

// --- the parent ------------------------------------------------------------------------------

// Starts `instance` (a test::kit::Instance) from a test slot; skips the test where
// the kit cannot run on this machine. A macro: QSKIP and QVERIFY return from the slot.
#define VR_HARNESS_START_KIT(instance)                                                                                 \
    do {                                                                                                               \
        if (auto vr_why = ::voradoriva::test::kit::unavailable())                                                      \
            QSKIP(("server kit unavailable: " + *vr_why).c_str());                                                     \
        QVERIFY2((instance).start(), (instance).error().c_str());                                                      \
    } while (false)

// The environment of a child run in `dir`: its own data folder (programdata/),
// runtime folder (the single-instance lock) and `bin` first on PATH.
inline QProcessEnvironment app_environment(const test::TempDir& dir, const std::filesystem::path& bin,
                                           const QString& computer_name)
{
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PROGRAMDATA", QString::fromStdString((dir / "programdata").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
    env.insert("PATH", QString::fromStdString(bin.string()) + ":" + env.value("PATH"));
    env.insert("COMPUTERNAME", computer_name);
    env.insert("USERNAME", "tech");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// The application in its harness mode (`mode_variable` set to `mode`), with its
// own stdout read line by line. Runs in `working_dir` (the data folder).
class AppProcess {
public:
    AppProcess(const QProcessEnvironment& env, const QString& mode_variable, const QString& mode,
               const QString& working_dir)
    {
        QProcessEnvironment with_mode = env;
        with_mode.insert(mode_variable, mode);
        m_process.setProcessEnvironment(with_mode);
        m_process.setWorkingDirectory(working_dir);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~AppProcess() { kill(); }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // The next event of that name; an "error" event or the end of the process is reported instead.
    nlohmann::json next(const std::string& name, int ms = kWait)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            while (m_process.canReadLine()) {
                auto event = nlohmann::json::parse(m_process.readLine().toStdString(), nullptr, false);
                if (event.is_object() && (event.value("event", "") == name || event.value("event", "") == "error"))
                    return event;
            }
            if (m_process.state() == QProcess::NotRunning)
                return {{"event", "error"}, {"why", "the application ended"}};
            m_process.waitForReadyRead(100);
        }
        return {{"event", "error"}, {"why", "timed out waiting for " + name}};
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // The hard way (SIGKILL): no chance to save anything.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

}  // namespace voradoriva::test::harness
