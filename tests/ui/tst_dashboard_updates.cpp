// The Dashboard's Windows Updates card: the question, the hand-over to the
// set-up, its stages as they run, and a Dashboard built anew meanwhile.
#include "core/update_loop.h"
#include "support_env.h"
#include "support_fakes.h"
#include "tst_dashboard_fixture.h"
#include "ui/material/page_dialog.h"
#include "ui/pages/dashboard/dashboard_page.h"
#include "ui/pages/dashboard/update_steps.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace voradoriva;

class TestDashboardUpdates : public QObject, private test::DashboardFixture {
    Q_OBJECT

private slots:
    void initTestCase() { ui::apply_dark_theme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init() { set_up(); }
    void cleanup() { tear_down(); }

    void windows_updates_data()
    {
        QTest::addColumn<int>("outcome");  // 0 fails, 1 throws, 2 succeeds
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("closed");
        QTest::newRow("set-up fails") << 0 << "Error: Source BAT not found" << false;
        QTest::newRow("set-up throws") << 1 << "" << false;
        QTest::newRow("set-up succeeds") << 2 << "" << true;
    }
    void windows_updates()
    {
        QFETCH(int, outcome);
        QFETCH(QString, snack);
        QFETCH(bool, closed);
        test::ScopedLogCapture log;
        bool terminated = false;
        const platform::Seam<std::function<void()>>::Override terminate{ui::shell::MainWindow::terminate_seam(),
                                                                        [&terminated] { terminated = true; }};
        std::atomic<int> runs{0};
        m_window->update_loop_setup = [outcome,
                                       &runs](const core::UpdateLoopReport& report) -> std::pair<bool, std::string> {
            ++runs;
            if (outcome == 1) {
                report(core::UpdateLoopStep::preparation, core::StepOutcome::running);
                throw std::runtime_error("schtasks vanished");
            }
            return {outcome == 2, outcome == 2 ? "" : "Source BAT not found"};
        };
        m_window->show();
        build();
        QPushButton* button = m_page->updatesButton();

        button->click();
        auto* dialog = m_window->findChild<ui::material::PageDialog*>(QStringLiteral("start_updates_dialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Start Windows Updates?"));
        QVERIFY(dialog->text().contains("(up to 5 times)"));
        dialog->action(QStringLiteral("Cancel"))->click();
        QTest::qWait(150);
        QCOMPARE(runs.load(), 0);

        button->click();
        dialog = m_window->findChild<ui::material::PageDialog*>(QStringLiteral("start_updates_dialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->action(QStringLiteral("Start"))->click();
        QCOMPARE(button->text(), QStringLiteral("Processing..."));
        QVERIFY(!button->isEnabled());
        button->click();  // a disabled button does nothing
        QTRY_VERIFY(closed ? terminated : button->isEnabled());
        QCOMPARE(runs.load(), 1);
        if (!closed) {
            QCOMPARE(button->text(), QStringLiteral("Start Updates"));
            QCOMPARE(m_window->snackBar()->isVisible() ? m_window->snackBar()->text() : QString(), snack);
            QCOMPARE(log->count("ERROR Error starting update loop: schtasks vanished"), outcome == 1 ? 1u : 0u);
            // The stage it was in when it ended without a word stops there.
            if (outcome == 1)
                QCOMPARE(m_page->findChildren<QLabel*>(QStringLiteral("update_step"))[1]->property("outcome"),
                         QVariant(QStringLiteral("failed")));
        }
    }

    // The Dashboard may be built anew while the question is open or while the
    // set-up runs: the answer and the result go to the page on screen then.
    void windows_updates_reach_a_rebuilt_dashboard()
    {
        auto gate = std::make_shared<test::Gate>();
        auto started = std::make_shared<std::atomic<int>>(0);
        gate->hold();
        m_window->update_loop_setup = [gate, started](const core::UpdateLoopReport&) -> std::pair<bool, std::string> {
            ++*started;
            gate->pass();
            return {false, "Source BAT not found"};
        };
        m_window->show();
        build();
        m_page->updatesButton()->click();
        auto* dialog = m_window->findChild<ui::material::PageDialog*>(QStringLiteral("start_updates_dialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        build();
        dialog->action(QStringLiteral("Start"))->click();
        QCOMPARE(m_page->updatesButton()->text(), QStringLiteral("Processing..."));
        QTRY_COMPARE(started->load(), 1);
        build();
        QCOMPARE(m_page->updatesButton()->text(), QStringLiteral("Processing..."));
        gate->release();
        QTRY_VERIFY(m_page->updatesButton()->isEnabled());
        QCOMPARE(m_page->updatesButton()->text(), QStringLiteral("Start Updates"));
    }

    // The set-up's stages show as they run, also on a Dashboard built anew,
    // and after a failure where it stopped.
    void windows_updates_show_each_stage_as_it_runs()
    {
        using core::StepOutcome;
        using core::UpdateLoopStep;
        auto first = std::make_shared<test::Gate>();
        auto second = std::make_shared<test::Gate>();
        first->hold();
        second->hold();
        m_window->update_loop_setup = [first, second](const core::UpdateLoopReport& report) {
            report(UpdateLoopStep::loop_script, StepOutcome::running);
            report(UpdateLoopStep::loop_script, StepOutcome::done);
            report(UpdateLoopStep::preparation, StepOutcome::running);
            first->pass();
            report(UpdateLoopStep::preparation, StepOutcome::failed);
            report(UpdateLoopStep::modules, StepOutcome::running);
            report(UpdateLoopStep::modules, StepOutcome::done);
            report(UpdateLoopStep::scheduled_task, StepOutcome::running);
            second->pass();
            report(UpdateLoopStep::scheduled_task, StepOutcome::failed);
            return std::make_pair(false, std::string("schtasks returned exit code 1"));
        };
        auto outcomes = [this] {
            QStringList words;
            for (auto* label : m_page->updateSteps()->findChildren<QLabel*>(QStringLiteral("update_step")))
                words << label->text() + QLatin1Char('=') + label->property("outcome").toString();
            return words.join(QStringLiteral(", "));
        };
        m_window->show();
        build();
        QVERIFY(!m_page->updateSteps()->isVisible());
        m_page->handle_start_updates();

        QTRY_COMPARE(m_page->updateSteps()->running_step(), QStringLiteral("System preparation"));
        QVERIFY(m_page->updateSteps()->isVisible());
        QCOMPARE(m_page->updatesButton()->text(), QStringLiteral("Processing..."));
        // The five rows fit the card above its button.
        QTRY_VERIFY(m_page->updateSteps()->geometry().bottom() < m_page->updatesButton()->geometry().top());
        QVERIFY(m_page->updateSteps()->height() >= m_page->updateSteps()->sizeHint().height());
        build();
        QVERIFY(m_page->updateSteps()->isVisible());
        QCOMPARE(outcomes(), QStringLiteral("Copying the loop scripts=done, System preparation=running, "
                                            "PowerShell modules=waiting, Scheduled task=waiting, "
                                            "Starting the loop=waiting"));

        first->release();
        QTRY_COMPARE(m_page->updateSteps()->running_step(), QStringLiteral("Scheduled task"));
        QCOMPARE(outcomes(), QStringLiteral("Copying the loop scripts=done, System preparation=failed, "
                                            "PowerShell modules=done, Scheduled task=running, "
                                            "Starting the loop=waiting"));

        second->release();
        QTRY_VERIFY(m_page->updatesButton()->isEnabled());
        QCOMPARE(m_page->updatesButton()->text(), QStringLiteral("Start Updates"));
        QCOMPARE(m_window->snackBar()->text(), QStringLiteral("Error: schtasks returned exit code 1"));
        QVERIFY(m_page->updateSteps()->isVisible());
        QCOMPARE(m_page->updateSteps()->running_step(), QString());
        QCOMPARE(outcomes(), QStringLiteral("Copying the loop scripts=done, System preparation=failed, "
                                            "PowerShell modules=done, Scheduled task=failed, "
                                            "Starting the loop=waiting"));
    }
};

QTEST_MAIN(TestDashboardUpdates)
#include "tst_dashboard_updates.moc"
