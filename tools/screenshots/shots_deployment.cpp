// The Deployment page: a preset chosen, a search, the confirmation, the
// resume question, a run with a failed and a hanging step, its end, and a run
// whose restore point fails and is cancelled.

#include "core/deployment_state.h"
#include "core/deployment_tasks.h"
#include "shots.h"
#include "tst_deployment_fixture.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace voradoriva;
using test::DeploymentWindow;
using test::kRunTimeout;

namespace {

// These strings are keys as much as paths: the same one names the faked script, finds the check
// box and selects the step in start_run(), so all uses must match exactly. Raw literals keep the
// backslashes, as "\b" in a plain string would be a backspace.
const std::string kChrome = R"(scripts\bat\installChrome.bat)";
const std::string kHelp = R"(scripts\bat\installVelmorHelp.bat)";
const std::string kFastBoot = R"(scripts\bat\disableFastBoot.bat)";
const std::string kWidgets = R"(scripts\bat\disableWidgets.bat)";

// A notebook whose audio/video check has not passed yet makes the confirmation warn.
void write_customer(test::DeploymentEnv& env, const char* type = "PC")
{
    // With the default "PC" the other functions stay free of that warning;
    // selection_and_confirmation() passes "NB" to get it.
    env.write_config({{"customer_id", "00042"}, {"customer_name", "Bäckerei Müller GmbH"}, {"computer_type", type}});
}

}  // namespace

// Each function prepares the environment, customer and scripts first and builds the window last,
// so the window finds them in place. A failed check returns from the function at once, and its
// later pictures are not taken.
class DeploymentShots : public QObject {
    Q_OBJECT

private slots:
    // Rows added here are global to the class: four functions at two sizes make eight runs, and
    // current_size() reads the row in force.
    void initTestCase_data() { shots::add_sizes(); }

    void selection_and_confirmation()
    {
        test::DeploymentEnv env;
        write_customer(env, "NB");
        DeploymentWindow w;
        QVERIFY(shots::show_at_size(w.window));
        w.key(Qt::Key_F4);
        // Waits for the effect of F4 on one box of the preset instead of a fixed time, so a slow
        // machine delays the shot but does not spoil it.
        QTRY_VERIFY(w.selection().checkBox(kChrome)->isChecked());
        VR_SHOT_WINDOW(w.window, "deployment-selection");

        QTest::keyClicks(w.selection().searchField(), "disable");
        // "disable" does not match Chrome, so its box vanishing is the sign that the filter has
        // been applied.
        QTRY_VERIFY(!w.selection().checkBox(kChrome)->isVisible());
        VR_SHOT_WINDOW(w.window, "deployment-search");
        w.selection().searchField()->clear();
        // The full list must be back before the confirmation opens, because the picture shows the
        // window behind the dialog.
        QTRY_VERIFY(w.selection().checkBox(kChrome)->isVisible());

        w.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(w.dialog());
        VR_SHOT_DIALOG(w.window, w.dialog(), "deployment-confirm");
        w.dialog()->action(QStringLiteral("Cancel"))->click();
    }

    void resume_question()
    {
        test::DeploymentEnv env;
        write_customer(env);
        // The state has to be on disk before the window is built, since no key or click below asks
        // for the question.
        std::filesystem::create_directories(core::state_dir());
        test::write_text(
            core::state_file_path(),
            core::serialize_state({"2025-06-30T10:00:00",
                                   false,
                                   {{R"(scripts\bat\prepareDeployment.bat)", "Preparing Deployment", "success"},
                                    {kChrome, "Google Chrome", "failed"},
                                    {kFastBoot, "Disable Fast Boot", "pending"},
                                    {R"(scripts\bat\finishDeployment.bat)", "Finishing Deployment", "pending"}}}));
        DeploymentWindow w;
        QVERIFY(shots::show_at_size(w.window));
        QTRY_VERIFY(w.dialog());
        VR_SHOT_DIALOG(w.window, w.dialog(), "deployment-resume");
        w.dialog()->action(QStringLiteral("Discard"))->click();
    }

    // A failed install, a hanging one skipped, then the end and its question.
    void run_and_end()
    {
        test::DeploymentEnv env;
        write_customer(env);
        env.write_script(R"(scripts\bat\prepareDeployment.bat)",
                         {"print", "Preparing the machine", "print", "Power plan set", "exit", "0"});
        // The text on the error stream and the exit code 1 make this the failed step; the run
        // still goes on to the next one.
        env.write_script(kChrome, {"print", "Downloading Google Chrome", "cr", "3", "50", "print", "Installer started",
                                   "eprint", "Installer failed: 0x80070643", "exit", "1"});
        // Keeps the run standing still at this step until the skip button is clicked, so the
        // running picture does not depend on timing.
        env.write_script(kHelp, {"print", "Installing VelmorHelp ...", "hang"});
        env.restore_points(true);
        env.write_script(core::RESTORE_POINT_SCRIPT_ID,
                         {"print", "Restore point: VoradoRiva deployment 2025-06-30 10:00", "print",
                          "Sequence number: 12", "exit", "0"});
        DeploymentWindow w;
        QVERIFY(shots::show_at_size(w.window));
        w.start_run({kChrome, kHelp, kFastBoot, kWidgets});
        auto& screen = *w.progress();
        // Takes the longer-running limit of a deployment, as the scripts before this one have to
        // end first. The null test covers the time before the row exists.
        QTRY_VERIFY_WITH_TIMEOUT(screen.row(3) && screen.row(3)->output()->toPlainText().contains("VelmorHelp"),
                                 kRunTimeout);
        VR_SHOT_WINDOW(w.window, "deployment-running");
        QTest::mouseClick(screen.skipButton(), Qt::LeftButton);
        test::PageDialog* end = w.wait_for_end_dialog();
        QVERIFY(end);
        // The end dialog is already open, but grabbing the window leaves it out, so this picture
        // shows the finished steps uncovered and the next one the dialog over them.
        VR_SHOT_WINDOW(w.window, "deployment-finished");
        VR_SHOT_DIALOG(w.window, end, "deployment-end");
        end->action(QStringLiteral("No, I'll do it later"))->click();
    }

    void restore_point_refused_and_cancelled()
    {
        test::DeploymentEnv env;
        write_customer(env);
        env.restore_points(true);
        env.write_script(core::RESTORE_POINT_SCRIPT_ID,
                         {"eprint", "ERROR: no restore point was made: System Restore is turned off", "exit", "1"});
        DeploymentWindow w;
        QVERIFY(shots::show_at_size(w.window));
        w.start_run({kFastBoot, kWidgets});
        // The first dialog to come in this run is a question and not the end, which is why its
        // title is checked before it is used.
        test::PageDialog* question = w.wait_for_end_dialog();
        QVERIFY(question && question->title() == QStringLiteral("No Restore Point"));
        VR_SHOT_DIALOG(w.window, question, "deployment-no-restore-point");
        question->action(QStringLiteral("No"))->click();
        test::PageDialog* end = nullptr;
        // The pointer is fetched anew on each try: after "No" there may be no dialog for a while,
        // or still the question, and the title tells the two apart.
        QTRY_VERIFY_WITH_TIMEOUT((end = w.dialog()) && end->title() == QStringLiteral("Deployment Cancelled"),
                                 kRunTimeout);
        VR_SHOT_DIALOG(w.window, end, "deployment-cancelled");
        end->action(QStringLiteral("No, I'll do it later"))->click();
    }
};

int voradoriva::shots::run_deployment_shots(int argc, char** argv)
{
    DeploymentShots shots;
    // The arguments are passed on unchanged, so Qt Test options given to the tool reach this group
    // too. The result is added to the sum in main().
    return QTest::qExec(&shots, argc, argv);
}

#include "shots_deployment.moc"
