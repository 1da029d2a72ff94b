// The window's side of the Windows Update loop set-up: one at a time, the
// result handled on the UI thread whatever page is shown.
#include "core/paths.h"
#include "core/resources.h"
#include "core/update_loop.h"
#include "support_env.h"
#include "support_fakes.h"
#include "ui/material/widgets.h"
#include "ui/shell/main_window.h"
#include "ui/shell/update_loop_setup.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace voradoriva;
namespace fs = std::filesystem;

class TestUpdateLoopSetup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::MachineSandbox> m_machine;
    std::unique_ptr<ui::shell::MainWindow> m_window;
    std::string m_old_resources;
    int m_terminated = 0;
    std::optional<platform::Seam<std::function<void()>>::Override> m_terminate;
    std::optional<platform::Seam<std::string>::Override> m_program;

    fs::path resources() const { return m_machine->dir / "res"; }

private slots:
    void init()
    {
        m_machine = std::make_unique<test::MachineSandbox>();
        m_window = std::make_unique<ui::shell::MainWindow>();
        m_terminated = 0;
        m_terminate.emplace(ui::shell::MainWindow::terminate_seam(), [this] { ++m_terminated; });
        fs::create_directories(resources() / "scripts" / "bat");
        fs::create_directories(m_machine->dir / "desk");
        for (const char* name : {"runUpdates.bat", "stopUpdateLoop.bat", "prepare_system.bat"})
            test::write_text(resources() / "scripts" / "bat" / name, "rem\r\n");
        fs::create_directories(m_machine->dir / "app");
        test::write_text(m_machine->dir / "app" / "program", "program");
        m_old_resources = core::resource_dir();
        core::set_resource_dir(core::to_utf8(resources()));
        m_program.emplace(core::update_loop_program_seam(), core::to_utf8(m_machine->dir / "app" / "program"));
        const auto tools = m_machine->tools.path();
        test::install_standin(tools, "powershell", {"print", core::to_utf8(m_machine->dir / "desk")});
        test::install_standin(tools, "schtasks", {"sleep", "300"});
        test::install_standin(tools, "cmd.exe", {"record", core::to_utf8(tools / "cmd.log")});
    }

    void cleanup()
    {
        m_terminate.reset();
        core::set_resource_dir(m_old_resources);
        m_program.reset();
        m_window.reset();
        m_machine.reset();
    }

    void oneAtATimeAndSuccessClosesTheWindow()
    {
        std::optional<bool> finished;
        QVERIFY(ui::shell::start_update_loop_setup(*m_window, [&](bool ok) { finished = ok; }));
        QVERIFY(m_window->state().update_loop_setup_running);
        // Refused although no event has been handled since the first call: the running flag is set
        // before that call returns.
        QVERIFY(!ui::shell::start_update_loop_setup(*m_window));
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 20000);
        QVERIFY(*finished);
        // Flag and terminate count are checked without polling, so both must be settled once the
        // callback's result is seen.
        QVERIFY(!m_window->state().update_loop_setup_running);
        QCOMPARE(m_terminated, 1);
        // The preparation ran, and the loop was started (not awaited).
        auto cmd_calls = [this] {
            const std::string text = test::read_text(m_machine->tools / "cmd.log");
            return std::count(text.begin(), text.end(), '\n');
        };
        // Polled on its own, because the second of the two recorded calls may come after the
        // callback.
        QTRY_VERIFY_WITH_TIMEOUT(cmd_calls() == 2, 10000);
    }

    void failureShowsTheMessageAndAllowsAnotherTry()
    {
        fs::remove(resources() / "scripts" / "bat" / "runUpdates.bat");
        std::optional<bool> finished;
        QVERIFY(ui::shell::start_update_loop_setup(*m_window, [&](bool ok) { finished = ok; }));
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 20000);
        QVERIFY(!*finished);
        QCOMPARE(m_window->snackBar()->text(), QStringLiteral("Error: Source BAT not found"));
        QCOMPARE(m_terminated, 0);
        QVERIFY(!m_window->state().update_loop_setup_running);
        // Accepted, although the script is still missing: the failed run has given the flag back.
        QVERIFY(ui::shell::start_update_loop_setup(*m_window));
        // Waits for the second run to end, so that cleanup() does not take the window and sandbox
        // away under it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->state().update_loop_setup_running, 20000);
    }
};

QTEST_MAIN(TestUpdateLoopSetup)
#include "tst_update_loop_setup.moc"
