// Runs driven through the Deployment page: the progress screen, Skip and
// Cancel, the end dialogs, the lock on the rail, and the resume question.
#include "core/deployment_state.h"
#include "core/deployment_tasks.h"
#include "core/file_io.h"
#include "tst_deployment_fixture.h"
#include "ui/material/palette.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <stdexcept>

using namespace voradoriva;
using test::DeploymentPage;
using test::DeploymentWindow;
using test::PageDialog;
using ui::pages::deployment::ProgressScreen;
using ui::pages::deployment::TaskRow;

namespace {

const std::string kChrome = R"(scripts\bat\installChrome.bat)";
const std::string kFastBoot = R"(scripts\bat\disableFastBoot.bat)";
const std::string kWidgets = R"(scripts\bat\disableWidgets.bat)";  // detached
const std::string kPrepare = R"(scripts\bat\prepareDeployment.bat)";

// Collects the titles in row order, so one comparison with a full list catches a missing, extra or
// swapped row at once.
QStringList row_titles(const ProgressScreen& screen)
{
    QStringList titles;
    for (std::size_t i = 0; i < screen.rowCount(); ++i)
        titles << screen.row(i)->title();
    return titles;
}

// Matches a message only as the whole rest of a line: the "] " must close whatever stands before
// it and the CRLF must follow at once. A longer line that merely begins with the message does not
// count, and a log read with its line ends converted would never match.
bool has_line(const std::string& log, const std::string& message)
{
    return log.find("] " + message + "\r\n") != std::string::npos;
}

}  // namespace

class TstDeploymentRun : public QObject {
    Q_OBJECT

private:
    // Must outlive the window of a test. Each DeploymentWindow is local to its slot, so it is
    // destroyed before cleanup() resets this, also when a failed check returns early.
    std::unique_ptr<test::DeploymentEnv> m_env;

private slots:
    void initTestCase() { ui::apply_dark_theme(*qApp); }

    void init()
    {
        m_env = std::make_unique<test::DeploymentEnv>();
        m_env->write_config({{"customer_id", "69"}, {"computer_type", "PC"}});
    }

    void cleanup() { m_env.reset(); }

    void run_shows_rows_and_ends_in_the_reboot_question()
    {
        // The 800 ms pause keeps this step running while the mid-run checks below are made. With a
        // script that ended at once, the "Running Batch Script..." status and the enabled Skip
        // button could be gone before they were polled.
        m_env->write_script(kChrome, {"print", "chrome installed", "sleep", "800", "exit", "0"});
        // The error comes last, right before the exit, after the panel's last refresh.
        m_env->write_script(kFastBoot,
                            {"print", "powercfg said no", "sleep", "200", "eprint", "access denied", "exit", "1603"});
        m_env->write_script(kWidgets, {"exit", "0"});
        DeploymentWindow w;
        // The second click of a quick double press finds the run already started.
        for (const auto& id : {kChrome, kFastBoot, kWidgets})
            w.check(id);
        QTest::mouseClick(w.window.floatingActionButton(), Qt::LeftButton);
        QTRY_VERIFY(w.dialog());
        // The pointer is kept because both presses must reach the same button. click() acts
        // directly, with no return to the event loop in between, and the upload count of 2 further
        // down shows that only one run came of it.
        QPushButton* start = w.dialog()->action("Start");
        start->click();
        start->click();
        QTRY_VERIFY(w.progress());
        ProgressScreen& screen = *w.progress();

        // Mid-run the rail stays on this page and the page ignores its keys.
        QTRY_VERIFY(screen.row(1));
        QTRY_COMPARE(screen.row(1)->statusLabel()->text(), QStringLiteral("Running Batch Script..."));
        QTRY_VERIFY(screen.skipButton()->isEnabled());
        QTRY_VERIFY(screen.row(1)->output()->toPlainText().contains("chrome installed"));
        // A QPointer turns null if the page is deleted, so the comparisons with currentPage() fail
        // cleanly when the page was replaced instead of comparing a stale address.
        QPointer<QWidget> page = w.page();
        w.click_rail(3);
        QCOMPARE(w.window.mainLayout()->navRail()->selectedIndex(), ui::shell::MainLayout::kDeploymentIndex);
        QCOMPARE(w.window.mainLayout()->currentPage(), page.data());
        w.key(Qt::Key_Escape);
        w.key(Qt::Key_F2);
        // Neither key ended a step or changed the selection. The 2 stands for the Fast Boot and
        // Widgets tweaks; Chrome is counted as a program, as the confirmation text of the second
        // run shows.
        QCOMPARE(m_env->terminated, 0);
        QCOMPARE(w.selection().checkedTweakCount(), 2);
        // A page built while the run lasts says only that.
        std::unique_ptr<QWidget> other(ui::pages::get_deployment_view(w.window));
        QVERIFY(!dynamic_cast<DeploymentPage&>(*other).selection());
        QCOMPARE(other->findChild<QLabel*>()->text(), QStringLiteral("Deployment is running..."));
        other.reset();
        // Points the window's keys back at the page under test once the second page is gone, since
        // Ctrl+Return further down has to reach it. The QPointer lets the handler return false,
        // and not touch a dead page, if it is called after the page was deleted.
        w.window.setKeyHandler(
            [p = QPointer<DeploymentPage>(w.page())](QKeyEvent* e) { return p && p->on_keyboard(e); });

        PageDialog* dialog = w.wait_for_end_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Deployment Finished"));
        // The counts include the two steps that frame each selection: Preparing, Chrome, Widgets
        // and Finishing make 4 successes, and Fast Boot is the 1 failure. One failed task neither
        // stops the tasks after it nor changes the title from "Finished".
        QCOMPARE(dialog->text(), QStringLiteral("4 succeeded, 1 failed.\n\n"
                                                "Disable Fast Boot: Error (Code: 1603) (ERROR_INSTALL_FAILURE)\n\n"
                                                "Do you want to reboot the system now?"));
        // The report is there to open; opening it is no answer.
        auto* open_report = dialog->findChild<QPushButton*>(QStringLiteral("openReport"));
        // The button is looked up by object name because it must not be among the dialog's
        // actions, which are the answers that close it.
        QVERIFY(open_report && open_report->isVisibleTo(dialog) && !dialog->action("Open Report"));
        QCOMPARE(open_report->text(), QStringLiteral("Open Report"));
        QVERIFY(std::filesystem::exists(open_report->property("reportPath").toString().toStdString()));
        // The selected tasks sit between the preparing and the finishing step, so with three of
        // them the indexes are 0 Preparing, 1 Chrome, 2 Fast Boot, 3 Widgets, 4 Finishing. The row
        // numbers used in this test rest on that order.
        QCOMPARE(row_titles(screen), QStringList({"Preparing Deployment", "Google Chrome", "Disable Fast Boot",
                                                  "Remove Widgets from Taskbar", "Finishing Deployment"}));
        // A failed task counts as completed here: 4 successes and 1 failure give 5 of 5.
        QCOMPARE(screen.progressText()->text(), QStringLiteral("5 / 5 completed"));
        // A run with a failure counts its ends under the bar.
        QVERIFY(screen.countsText()->isVisibleTo(&screen));
        QCOMPARE(screen.countsText()->text(), QStringLiteral("4 succeeded, 1 failed, 0 skipped"));
        QCOMPARE(screen.progressBar()->value(), screen.progressBar()->maximum());
        QVERIFY(!screen.skipButton()->isVisibleTo(&screen));
        QVERIFY(!screen.cancelButton()->isVisibleTo(&screen));

        TaskRow* chrome = screen.row(1);
        QCOMPARE(chrome->statusLabel()->text(), QStringLiteral("Completed"));
        QCOMPARE(chrome->iconName(), QStringLiteral("check_circle"));
        QVERIFY(!chrome->codeNoteLabel()->isVisibleTo(chrome));
        QVERIFY(!chrome->lastLineLabel()->isVisibleTo(chrome));
        QVERIFY(!chrome->isExpanded());
        QVERIFY(chrome->output()->toPlainText().contains("chrome installed"));  // kept while folded
        QVERIFY(chrome->elapsedLabel()->text().endsWith('s'));
        TaskRow* failed = screen.row(2);
        QCOMPARE(failed->statusLabel()->text(), QStringLiteral("Error (Code: 1603)"));
        // Under the status: the code's documented meaning and the last line the step wrote.
        QVERIFY(failed->codeNoteLabel()->isVisibleTo(failed));
        QCOMPARE(failed->codeNoteLabel()->text(),
                 QStringLiteral("ERROR_INSTALL_FAILURE: A fatal error occurred during installation"));
        QVERIFY(failed->lastLineLabel()->isVisibleTo(failed));
        QCOMPARE(failed->lastLineLabel()->text(), QStringLiteral("access denied"));
        QCOMPARE(failed->statusLabel()->palette().color(QPalette::WindowText), QColor(0xEF, 0x53, 0x50));
        QCOMPARE(failed->iconName(), QStringLiteral("error"));
        QVERIFY(failed->isExpanded());
        // Standard output and standard error share one panel, in the order written. The exact
        // comparison also proves that a line written just before the process exits is not lost.
        QCOMPARE(failed->output()->toPlainText(), QStringLiteral("powercfg said no\naccess denied"));
        QVERIFY(!screen.row(3)->hasOutputPanel());
        QCOMPARE(screen.row(3)->statusLabel()->text(), QStringLiteral("Completed"));
        // The folded row opens again on a click.
        QTest::mouseClick(chrome->header(), Qt::LeftButton);
        QVERIFY(chrome->isExpanded());

        // Until answered the run holds the page; Escape is no answer.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(w.window.state().deployment_running);
        // Goes straight to the layout and not through a click on the rail, so the layout itself
        // has to refuse the change while deployment_running is set.
        w.window.mainLayout()->handle_nav_change(3);
        QCOMPARE(w.window.mainLayout()->currentPage(), page.data());
        QCOMPARE(m_env->terminated, 0);
        // Focus arrives through the event loop, hence the polling. A run that reached its end
        // offers the reboot as the default; after a cancel the other answer has the focus.
        QTRY_VERIFY(dialog->action("Yes, Reboot Now")->hasFocus());
        QTest::mouseClick(dialog->action("Yes, Reboot Now"), Qt::LeftButton);
        QVERIFY(!w.window.state().deployment_running);
        // The record holds the arguments the shutdown command was given: restart, after 5 seconds.
        // It is polled because the file may appear only after the click has returned.
        QTRY_COMPARE(test::read_text(m_env->shutdown_record()), std::string("[\"/r\",\"/t\",\"5\"]\n"));
        std::string log = test::DeploymentEnv::step_log();
        QVERIFY(has_line(log, "User initiated system reboot."));
        // Each run sends its step log and its report.
        QTRY_COMPARE(m_env->uploads->count(), std::size_t(2));
        for (const auto& upload : m_env->uploads->uploads()) {
            QVERIFY(upload.category == "DeploymentLogs/2025-06" || upload.category == "DeploymentReports/2025-06");
            // The local log has the line about the reboot and the uploads do not, so their content
            // was taken before the question was answered. Logging the answer earlier or uploading
            // later would break this.
            QVERIFY(upload.content.find("User initiated") == std::string::npos);
        }
        auto state = core::load_state();
        // A run that reached its end is marked finished even though one of its tasks failed.
        QVERIFY(state && state->finished);

        // The shortcuts work again on the progress screen: the same selection runs anew.
        w.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(w.dialog());
        QCOMPARE(w.dialog()->text(), QStringLiteral("1 program(s) and 2 tweak(s) selected.\n"
                                                    "This will install software and run scripts on this machine now."));
        QTest::mouseClick(w.dialog()->action("Start"), Qt::LeftButton);
        // Only the address of the first screen is compared, to see that the new run brought its
        // own. The screen, its rows and the old dialog belong to the first run and are not read
        // from here on, which is why the dialog is fetched anew.
        QTRY_VERIFY(w.progress() != &screen);
        dialog = w.wait_for_end_dialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->action("No, I'll do it later"), Qt::LeftButton);
        QVERIFY(!w.window.state().deployment_running);
        QVERIFY(has_line(test::DeploymentEnv::step_log(), "User postponed reboot."));
        // The count runs on within a test: 2 uploads from the first run and 2 from the second.
        QTRY_COMPARE(m_env->uploads->count(), std::size_t(4));
        w.click_rail(3);
        QCOMPARE(w.window.mainLayout()->navRail()->selectedIndex(), 3);
        QVERIFY(!w.window.floatingActionButton());
    }

    // The list goes to its end, animated, when a row is added and after each
    // task, but not when a row higher up is folded open or shut by hand.
    void list_follows_new_rows_not_rows_opened_by_hand()
    {
        // The screen is built alone, without a page or a run, so only the calls below can move the
        // list. The total of 12 is the same as the one passed to setProgress().
        ProgressScreen screen(12);
        screen.resize(600, 400);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QScrollBar* bar = screen.resultsList()->verticalScrollBar();
        for (std::size_t i = 0; i < 6; ++i)
            screen.addRow(i, core::DeploymentTask{"Task " + std::to_string(i), "id", "winget"});
        // Needed before the next check: while the rows still fit, value and maximum are both 0 and
        // the comparison would pass without any scrolling.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());

        bar->setValue(0);
        screen.row(0)->setExpanded(false);
        screen.row(0)->setExpanded(true);
        // Waits twice the length of the animation, so a scroll wrongly started by the folding
        // would have moved the bar by the time it is read.
        QTest::qWait(2 * ProgressScreen::SCROLL_TO_END_MS);
        QCOMPARE(bar->value(), 0);

        screen.setProgress(1, 12);
        QVERIFY(bar->value() < bar->maximum());  // animated, not a jump
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    // A failed restore point asks before the first tweak; "No", the default, stops the run.
    void failed_restore_point_asks_and_no_cancels_the_rest()
    {
        // With restore points on, the run gets one more step before the tweak: 0 Preparing, 1
        // restore point, 2 Fast Boot, 3 Finishing. That is why row 1 shows the error and tasks[2]
        // is the tweak that was cancelled.
        m_env->restore_points(true);
        m_env->write_script(core::RESTORE_POINT_SCRIPT_ID,
                            {"eprint", "ERROR: no restore point was made: access denied", "exit", "1"});
        DeploymentWindow w;
        w.start_run({kFastBoot});
        // The helper is used here for the question in the middle of the run, so the dialog it
        // returns has to be told apart by its title.
        PageDialog* question = w.wait_for_end_dialog();
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("No Restore Point"));
        QVERIFY(question->text().endsWith(QStringLiteral("access denied\n\nContinue without a restore point?")));
        ProgressScreen& screen = *w.progress();
        QCOMPARE(screen.row(1)->statusLabel()->text(), QStringLiteral("Error (Code: 1)"));
        QCOMPARE(screen.row(1)->lastLineLabel()->text(),
                 QStringLiteral("ERROR: no restore point was made: access denied"));
        QTRY_VERIFY(question->action("No")->hasFocus());
        // Escape answers this question with its default, "No", whereas it leaves the reboot
        // question open.
        QTest::keyClick(question, Qt::Key_Escape);
        PageDialog* end = nullptr;
        // The cancelled run still runs its finishing step before it ends. The end
        // dialog is told by its title: it may be built where the question was.
        QTRY_VERIFY_WITH_TIMEOUT((end = w.dialog()) && end->title() != QStringLiteral("No Restore Point"),
                                 test::kRunTimeout);
        QCOMPARE(end->title(), QStringLiteral("Deployment Cancelled"));
        QCOMPARE(core::load_state()->tasks[2].status, std::string("cancelled"));
        QTest::mouseClick(end->action("No, I'll do it later"), Qt::LeftButton);
    }

    void skip_ends_only_the_current_step()
    {
        // The script hangs after its first line, so the step can end only because Skip ends it,
        // and the test does not race against a normal exit.
        m_env->write_script(kChrome, {"print", "waiting for the installer", "hang"});
        DeploymentWindow w;
        w.start_run({kChrome, kFastBoot});
        ProgressScreen& screen = *w.progress();
        // Every row shows from the start: wait until Chrome's step is the one running.
        QTRY_VERIFY(screen.row(1) && !screen.row(1)->isPending() && screen.skipButton()->isEnabled());
        QTest::mouseClick(screen.skipButton(), Qt::LeftButton);
        // The button is disabled as soon as it is clicked, so a second press cannot also skip the
        // step that follows.
        QVERIFY(!screen.skipButton()->isEnabled());
        PageDialog* dialog = w.wait_for_end_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Deployment Finished"));
        // Fast Boot still ran after the skip: Preparing, Fast Boot and Finishing are the 3
        // successes, Chrome the 1 skipped.
        QCOMPARE(dialog->text(), QStringLiteral("3 succeeded, 1 skipped.\n\nGoogle Chrome: Skipped by user\n\n"
                                                "Do you want to reboot the system now?"));
        QCOMPARE(screen.row(1)->statusLabel()->text(), QStringLiteral("Skipped by user"));
        QCOMPARE(screen.row(1)->iconName(), QStringLiteral("not_interested"));
        QVERIFY(screen.row(1)->isExpanded());
        QVERIFY(!screen.countsText()->isVisibleTo(&screen));  // skipped, not failed
        QVERIFY(has_line(test::DeploymentEnv::step_log(), "Skip requested by user for current step."));

        // The retry is a new run of exactly the skipped task, through the confirmation.
        QTest::mouseClick(dialog->action("Retry Failed Tasks"), Qt::LeftButton);
        // Choosing the retry also answers the reboot question: the run lets go of the page and the
        // postponed reboot is logged before the new confirmation opens.
        QVERIFY(!w.window.state().deployment_running);
        QVERIFY(has_line(test::DeploymentEnv::step_log(), "User postponed reboot."));
        PageDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = w.dialog()) && confirm->title() == QStringLiteral("Start Deployment?"));
        QVERIFY(confirm->text().startsWith(QStringLiteral("1 program(s) and 0 tweak(s) selected.")));
        QCOMPARE(w.selection().checkedIds(), std::vector<std::string>{kChrome});
        QTest::keyClick(confirm, Qt::Key_Escape);
    }

    void cancel_skips_the_step_and_cancels_the_rest()
    {
        m_env->write_script(kChrome, {"print", "waiting for the installer", "hang"});
        DeploymentWindow w;
        w.start_run({kChrome, kFastBoot});
        ProgressScreen& screen = *w.progress();
        // Every row shows from the start: wait until Chrome's step is the one running.
        QTRY_VERIFY(screen.row(1) && !screen.row(1)->isPending() && screen.skipButton()->isEnabled());
        // The queue shows from the start: the tasks not yet started are pending.
        QCOMPARE(screen.row(3)->statusLabel()->text(), QStringLiteral("Pending"));
        QVERIFY(!screen.row(3)->isExpanded());
        QTest::mouseClick(screen.cancelButton(), Qt::LeftButton);
        QVERIFY(!screen.cancelButton()->isEnabled());
        QCOMPARE(screen.cancelButton()->label(), QStringLiteral("Cancelling..."));
        QTest::mouseClick(screen.cancelButton(), Qt::LeftButton);  // disabled: nothing

        PageDialog* dialog = w.wait_for_end_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Deployment Cancelled"));
        // Of the four tasks, Preparing succeeded, the running Chrome step was skipped, and Fast
        // Boot and Finishing never started. The progress text counts the first two, hence "2 / 4
        // completed".
        QCOMPARE(dialog->text(), QStringLiteral("1 succeeded, 1 skipped, 2 not started (cancelled).\n\n"
                                                "Google Chrome: Skipped by user\n\n"
                                                "Do you want to reboot the system now?"));
        // After a cancel the reboot is not what Enter does.
        QTRY_VERIFY(dialog->action("No, I'll do it later")->hasFocus());
        // The whole queue was shown from the start; what never started says so.
        QCOMPARE(screen.rowCount(), std::size_t(4));
        QCOMPARE(screen.row(1)->statusLabel()->text(), QStringLiteral("Skipped by user"));
        for (std::size_t i : {2, 3})
            QCOMPARE(screen.row(i)->statusLabel()->text(), QStringLiteral("Not started (cancelled)"));
        QCOMPARE(screen.progressText()->text(), QStringLiteral("2 / 4 completed"));
        const std::string log = test::DeploymentEnv::step_log();
        QVERIFY(has_line(log, "Cancel requested by user."));
        // Cancel ends the running step the way Skip does, and the row says so, but the log must
        // name only the request the user really made.
        QVERIFY(!has_line(log, "Skip requested by user for current step."));
        auto state = core::load_state();
        // A cancelled run is marked finished as well, so this flag alone does not mean that every
        // task was done; the status of each task tells that.
        QVERIFY(state && state->finished);
        QCOMPARE(state->tasks.back().status, std::string("cancelled"));
        QTest::mouseClick(dialog->action("No, I'll do it later"), Qt::LeftButton);
        QVERIFY(!w.window.state().deployment_running);
    }

    void crash_dialog_then_resume_on_the_next_visit()
    {
        m_env->write_script(kChrome, {"exit", "0"});
        DeploymentWindow w;
        // The loop fails when the third task would get its row.
        ui::pages::DeploymentRunSetup failing = m_env->setup;
        // Index 2 is Fast Boot, after Preparing (0) and Chrome (1). Throwing at its start leaves
        // exactly two tasks done, which gives the "2/5" and the "remaining 3" in the question
        // below.
        failing.engine_hook = [](const std::string& event, std::size_t index) {
            if (event == "task_started" && index == 2)
                throw std::runtime_error("row could not be built");
        };
        ui::pages::set_deployment_run_setup_for_tests(failing);
        w.start_run({kChrome, kFastBoot, kWidgets});
        PageDialog* dialog = w.wait_for_end_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Deployment Interrupted"));
        QCOMPARE(dialog->text(), QStringLiteral("The deployment was interrupted by an unexpected error:\n"
                                                "row could not be built\n\n"
                                                "Progress has been saved. Reopen this tab to resume the remaining "
                                                "tasks."));
        // After a crash the page is released before the dialog is answered, unlike the reboot
        // question, which holds it until then.
        QVERIFY(!w.window.state().deployment_running);
        QTest::mouseClick(dialog->action("OK"), Qt::LeftButton);
        QTRY_VERIFY(!w.dialog());
        // Rows and buttons stay as the crash left them: the queue behind it still pending.
        QCOMPARE(w.progress()->rowCount(), std::size_t(5));
        QCOMPARE(w.progress()->row(2)->statusLabel()->text(), QStringLiteral("Pending"));
        QVERIFY(w.progress()->cancelButton()->isVisibleTo(w.progress()));

        w.click_rail(3);
        QCOMPARE(w.window.mainLayout()->navRail()->selectedIndex(), 3);
        w.click_rail(ui::shell::MainLayout::kDeploymentIndex);
        QVERIFY(w.page());
        QTRY_VERIFY(w.dialog());
        dialog = w.dialog();
        QCOMPARE(dialog->title(), QStringLiteral("Unfinished Deployment Found"));
        QCOMPARE(dialog->text(), QStringLiteral("A previous deployment was interrupted (2/5 tasks completed).\n"
                                                "Resume the remaining 3 task(s)?"));
        QVERIFY(w.window.state().resume_dialog_open);
        // While the question is open, a second check asks nothing.
        w.page()->check_unfinished_deployment();
        int open = 0;
        // Counts only visible dialogs, because one that was closed earlier may still be a child of
        // the window.
        for (const PageDialog* d : w.window.findChildren<PageDialog*>())
            open += d->isVisible();
        QCOMPARE(open, 1);

        QTRY_VERIFY(dialog->action("Resume")->hasFocus());
        QTest::mouseClick(dialog->action("Resume"), Qt::LeftButton);
        QVERIFY(!w.window.state().resume_dialog_open);
        // Three tasks remain but only two are checked again: Finishing is part of each run and not
        // something the user selects.
        QCOMPARE(w.selection().checkedIds(), (std::vector<std::string>{kFastBoot, kWidgets}));
        QVERIFY(w.selection().uncheckAllButton()->isVisibleTo(w.page()));
        QVERIFY(has_line(test::DeploymentEnv::step_log(), "Resumed interrupted deployment: 2 task(s) re-checked."));

        // Leaving the page loses nothing: the record stays until a new run,
        // the selection comes back, and the question is not asked again.
        QVERIFY(std::filesystem::exists(core::state_file_path()));
        w.click_rail(3);
        w.click_rail(ui::shell::MainLayout::kDeploymentIndex);
        QVERIFY(w.page());
        // Gives a question that opens late the time to show up before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!w.dialog());
        QCOMPARE(w.selection().checkedIds(), (std::vector<std::string>{kFastBoot, kWidgets}));
    }

    void resume_question_follows_the_state_file_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("answer");  // empty: no question expected
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("file_kept");
        // Takes the tasks by value and moves them on, so the rows can all pass the same const
        // list. Going through serialize_state() keeps the file text in step with the real format.
        auto state = [](bool finished, std::vector<core::DeploymentStateTask> tasks) {
            return QString::fromStdString(core::serialize_state({"2025-06-30T10:00:00", finished, std::move(tasks)}));
        };
        // One of four succeeded, and the failed, skipped and pending ones all count as remaining:
        // 4 - 1 = 3, as the question says.
        const std::vector<core::DeploymentStateTask> tasks = {
            {kPrepare, "Preparing Deployment", "success"},
            {kChrome, "Google Chrome", "failed"},
            {"Retired.Package", "Gone", "skipped"},
            {R"(scripts\bat\finishDeployment.bat)", "Finishing Deployment", "pending"}};
        QTest::newRow("discard") << state(false, tasks) << "Discard"
                                 << "A previous deployment was interrupted (1/4 tasks completed).\n"
                                    "Resume the remaining 3 task(s)?"
                                 << false;
        QTest::newRow("a finished or cancelled run with tasks left is offered")
            << state(true, tasks) << "Discard"
            << "A previous deployment was interrupted (1/4 tasks completed).\n"
               "Resume the remaining 3 task(s)?"
            << false;
        QTest::newRow("resume keeps the record") << state(false, tasks) << "Resume"
                                                 << "A previous deployment was interrupted (1/4 tasks completed).\n"
                                                    "Resume the remaining 3 task(s)?"
                                                 << true;
        QTest::newRow("all succeeded: deleted silently") << state(false, {{"a", "A", "success"}}) << ""
                                                         << "" << false;
        // Compared with the row above, only the finished flag differs, and it decides whether a
        // record with nothing left to do is kept or deleted.
        QTest::newRow("all succeeded and finished: kept, not offered") << state(true, {{"a", "A", "success"}}) << ""
                                                                       << "" << true;
        // The first 40 characters of a valid file stand for a write that was cut off. No question
        // is asked and the file stays where it is.
        QTest::newRow("torn file counts as none") << state(false, tasks).left(40) << ""
                                                  << "" << true;
    }

    void resume_question_follows_the_state_file()
    {
        QFETCH(QString, state);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(bool, file_kept);
        std::filesystem::create_directories(core::state_dir());
        // The file has to exist before the window is built, because the check runs as the page
        // opens. The question is then expected at once, without polling.
        test::write_text(core::state_file_path(), state.toStdString());
        DeploymentWindow w;
        if (answer.isEmpty()) {
            QTest::qWait(50);
            QVERIFY(!w.dialog());
        } else {
            QVERIFY(w.dialog());
            QCOMPARE(w.dialog()->text(), question);
            QTest::keyClick(w.dialog(), Qt::Key_Escape);  // no answer
            QVERIFY(w.dialog());
            QTest::mouseClick(w.dialog()->action(answer), Qt::LeftButton);
            QVERIFY(!w.window.state().resume_dialog_open);
            // Discard leaves nothing checked, while Resume must check at least one task.
            QCOMPARE(w.selection().checkedIds().empty(), answer == QLatin1String("Discard"));
        }
        QTRY_COMPARE(std::filesystem::exists(core::state_file_path()), file_kept);
    }
};

// The moc file is included after the class because Q_OBJECT is used in a source file, so its
// generated code needs the full definition above it.
QTEST_MAIN(TstDeploymentRun)
#include "tst_deployment_run.moc"
