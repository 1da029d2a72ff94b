// The Deployment selection page: presets, exclusive groups, search, keys,
// pre-flight warnings and the confirmation.
#include "core/deployment_catalog.h"
#include "core/deployment_preflight.h"
#include "platform/file_security.h"
#include "tst_deployment_fixture.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <set>

using namespace voradoriva;
using namespace std::chrono_literals;
using test::DeploymentPage;
using test::DeploymentWindow;
using test::PageDialog;

namespace {

// The values are catalogue ids and must match it exactly. Some are script paths and others package
// ids, and raw strings keep the backslashes of the paths as they are.
const std::string kChrome = R"(scripts\bat\installChrome.bat)";
const std::string kM365 = R"(scripts\bat\installMicrosoft365Apps.bat)";
const std::string kLibre = "TheDocumentFoundation.LibreOffice";
const std::string kEdge = "Microsoft.Edge";
const std::string kRepair = R"(scripts\bat\repairSystemFiles.bat)";
const std::string kRename = R"(scripts\ps1\renameComputerAutomatically.ps1)";
const std::string kVelmorDoc = R"(scripts\ps1\addToVelmorDoc.ps1)";
const std::string kFastBoot = R"(scripts\bat\disableFastBoot.bat)";

// Returned as a set, so comparisons do not depend on the order in which boxes were checked.
std::set<std::string> checked(const DeploymentWindow& w)
{
    auto ids = w.selection().checkedIds();
    return {ids.begin(), ids.end()};
}

// Takes the expected ids from the catalogue itself, programs and tweaks alike. A comparison with
// it checks that the page follows the catalogue; the fixed counts in the test data check the
// catalogue.
std::set<std::string> preset_entries(const std::string& preset)
{
    std::set<std::string> ids;
    for (const auto* table : {&core::PROGRAMS(), &core::TWEAKS()})
        for (const auto& category : *table)
            for (const auto& entry : category.entries)
                if (std::count(entry.presets.begin(), entry.presets.end(), preset))
                    ids.insert(entry.id);
    return ids;
}

// Lists names in catalogue order. isVisibleTo(page) asks whether a widget would show if the page
// did, so the page need not be on screen. An entry counts only when its category group is shown as
// well.
QStringList visible_names(const DeploymentWindow& w)
{
    QStringList names;
    for (const auto* table : {&core::PROGRAMS(), &core::TWEAKS()})
        for (const auto& category : *table)
            for (const auto& entry : category.entries)
                if (w.selection().entryWidget(entry.id)->isVisibleTo(w.page()) &&
                    w.selection().categoryGroup(category.name)->isVisibleTo(w.page()))
                    names << QString::fromStdString(entry.name);
    return names;
}

}  // namespace

class TstDeployment : public QObject {
    Q_OBJECT

private:
    // Replaced before each test and data row. Windows are locals of the tests, so they are gone
    // before cleanup() drops the environment they use.
    std::unique_ptr<test::DeploymentEnv> m_env;

private slots:
    void initTestCase() { ui::apply_dark_theme(*qApp); }
    void init() { m_env = std::make_unique<test::DeploymentEnv>(); }
    void cleanup() { m_env.reset(); }

    // The numbers are the checked programs and tweaks each preset must give, so adding a preset to
    // a catalogue entry, or removing one, means updating them here.
    void preset_keys_replace_the_selection_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("programs");
        QTest::addColumn<int>("tweaks");
        QTest::newRow("F1") << int(Qt::Key_F1) << "Cleanup" << 1 << 28;
        QTest::newRow("F2") << int(Qt::Key_F2) << "Light" << 0 << 18;
        QTest::newRow("F3") << int(Qt::Key_F3) << "New PC" << 2 << 28;
        QTest::newRow("F4") << int(Qt::Key_F4) << "New PC (Business)" << 4 << 30;
    }

    void preset_keys_replace_the_selection()
    {
        QFETCH(int, key);
        QFETCH(QString, preset);
        QFETCH(int, programs);
        QFETCH(int, tweaks);
        DeploymentWindow w;
        QVERIFY(w.page());
        // The "Uncheck All" button is shown only while something is checked, so its visibility is
        // tested alongside the selection throughout.
        QVERIFY(!w.selection().uncheckAllButton()->isVisibleTo(w.page()));
        // Chosen by hand first; a preset drops what it does not name.
        QTest::mouseClick(w.selection().tile(kEdge), Qt::LeftButton);
        // click() triggers the box directly and needs no scrolling, unlike a mouse click at a
        // position.
        w.selection().checkBox(kRepair)->click();  // below the fold
        QCOMPARE(checked(w), (std::set<std::string>{kEdge, kRepair}));
        QVERIFY(w.selection().uncheckAllButton()->isVisibleTo(w.page()));

        w.key(Qt::Key(key));
        // Equality, not inclusion: the two boxes checked by hand must be gone unless the preset
        // names them. F1, for example, leaves 1 program and 28 tweaks.
        QCOMPARE(checked(w), preset_entries(preset.toStdString()));
        QCOMPARE(w.selection().checkedProgramCount(), programs);
        QCOMPARE(w.selection().checkedTweakCount(), tweaks);
        QVERIFY(w.selection().uncheckAllButton()->isVisibleTo(w.page()));

        // Escape unchecks all here and does not end the application.
        w.key(Qt::Key_Escape);
        QVERIFY(checked(w).empty());
        QVERIFY(!w.selection().uncheckAllButton()->isVisibleTo(w.page()));
        // The environment counts requests to end the application. Escape was used up by the
        // selection, so the count stays at 0.
        QCOMPARE(m_env->terminated, 0);
        w.key(Qt::Key_F5);  // beyond the list
        QVERIFY(checked(w).empty());
    }

    void preset_buttons_and_uncheck_all_button()
    {
        DeploymentWindow w;
        QStringList labels;
        for (const auto* b : w.selection().presetButtons())
            labels << b->label();
        QCOMPARE(labels, QStringList({"Cleanup (F1)", "Light (F2)", "New PC (F3)", "New PC (Business) (F4)"}));
        // Index 3 is the fourth button, the counterpart of F4, and must give the same selection as
        // that key.
        QTest::mouseClick(w.selection().presetButtons()[3], Qt::LeftButton);
        QCOMPARE(checked(w), preset_entries("New PC (Business)"));
        QCOMPARE(w.selection().uncheckAllButton()->label(), QStringLiteral("Uncheck All (ESC)"));
        QTest::mouseClick(w.selection().uncheckAllButton(), Qt::LeftButton);
        QVERIFY(checked(w).empty());
        QVERIFY(!w.selection().uncheckAllButton()->isVisibleTo(w.page()));
    }

    void exclusive_group_unchecks_the_others_only_on_checking()
    {
        DeploymentWindow w;
        auto& s = w.selection();
        QTest::mouseClick(s.tile(kM365), Qt::LeftButton);  // the tile flips its box
        QVERIFY(s.checkBox(kM365)->isChecked());
        // Both entries belong to one exclusive group, so checking this one clears the other.
        QTest::mouseClick(s.checkBox(kLibre), Qt::LeftButton);
        QVERIFY(s.checkBox(kLibre)->isChecked());
        QVERIFY(!s.checkBox(kM365)->isChecked());
        // Unchecking leaves the group empty. The entry that was displaced earlier does not come
        // back.
        QTest::mouseClick(s.tile(kLibre), Qt::LeftButton);
        QVERIFY(!s.checkBox(kLibre)->isChecked());
        QVERIFY(!s.checkBox(kM365)->isChecked());
        QVERIFY(!s.uncheckAllButton()->isVisibleTo(w.page()));
    }

    // The three spellings have to give the same result, which shows that the search ignores case.
    void search_hides_without_unchecking_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("lower") << "clear";
        QTest::newRow("upper") << "CLEAR";
        QTest::newRow("mixed") << "cLeAr";
    }

    void search_hides_without_unchecking()
    {
        QFETCH(QString, typed);
        DeploymentWindow w;
        auto& s = w.selection();
        s.setFilterDelay(150ms);
        w.key(Qt::Key_F4);
        const auto before = checked(w);
        const int runs = s.filterRuns();
        s.searchField()->setFocus();
        QTest::keyClicks(s.searchField(), typed);
        // Typed faster than the delay: nothing yet, then exactly one filter.
        QCOMPARE(s.filterRuns(), runs);
        QTRY_COMPARE(s.filterRuns(), runs + 1);
        QTest::qWait(300);
        QCOMPARE(s.filterRuns(), runs + 1);

        QCOMPARE(visible_names(w), QStringList({"Clear Run History", "Clear Registry History",
                                                "Clear PowerShell History", "Clear File and Folder History",
                                                "Clear Explorer Address Bar History", "Clear Notifications"}));
        for (const auto& category : core::PROGRAMS())
            QVERIFY2(!s.categoryGroup(category.name)->isVisibleTo(w.page()), category.name.c_str());
        QVERIFY(s.categoryGroup("Clearing Histories")->isVisibleTo(w.page()));
        QCOMPARE(checked(w), before);
        QVERIFY(s.uncheckAllButton()->isVisibleTo(w.page()));
        QCOMPARE(w.page()->collect_tasks().size(), before.size());  // hidden boxes still run
        // Each result says what it does under its name; the tooltip says it always.
        const std::string run_history = R"(scripts\bat\clearRunHistory.bat)";
        const QString said = QString::fromStdString(core::find_entries(core::TWEAKS(), run_history)[0]->description);
        auto* note = s.entryWidget(run_history)->findChild<QLabel*>();
        QVERIFY(note && note->isVisibleTo(w.page()));
        QCOMPARE(note->text(), said);
        QCOMPARE(s.checkBox(run_history)->toolTip(), said);

        // The clear button shows everything at once and leaves no filter waiting.
        QTest::mouseClick(s.clearButton(), Qt::LeftButton);
        QVERIFY(s.searchField()->text().isEmpty());
        QCOMPARE(s.filterRuns(), runs + 2);
        QCOMPARE(visible_names(w).size(), 72);
        QVERIFY(!note->isVisibleTo(w.page()));
        QTest::qWait(300);
        QCOMPARE(s.filterRuns(), runs + 2);
    }

    void nothing_checked_opens_no_confirmation()
    {
        DeploymentWindow w;
        QVERIFY(w.window.floatingActionButton());
        QCOMPARE(w.window.floatingActionButton()->width(), 100);
        QCOMPARE(w.window.floatingActionButton()->toolTip(), QStringLiteral("Ctrl + Enter to Launch"));
        // Three ways to launch are tried in turn: the button, Ctrl with Return, and Ctrl with
        // Enter on the keypad, which Qt reports as a different key with its own modifier.
        QTest::mouseClick(w.window.floatingActionButton(), Qt::LeftButton);
        w.key(Qt::Key_Return, Qt::ControlModifier);
        w.key(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        // A dialog that opened late would be missed without this short wait.
        QTest::qWait(50);
        QVERIFY(!w.dialog());
        QVERIFY(!w.window.state().deployment_running);
    }

    void preflight_warnings_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("sys_error");     // -1: no result yet
        QTest::addColumn<QString>("tm_state");  // empty: no result yet
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("warnings");
        const QString cam = "Cam/Audio test has not passed.";
        const QString none = "No customer number is set.";
        const QString sys =
            "System Check reports an error (OS/Architecture/Winget/Activation/Drivers) - see Dashboard.";
        const QString av = "Antivirus (Trend Micro) is not installed.";
        // Deliberately the reverse of the order expected in the warnings, which follow the
        // catalogue and not the order of checking.
        const QStringList two = {QString::fromStdString(kVelmorDoc), QString::fromStdString(kRename)};
        QTest::newRow("notebook never tested")
            << R"({"customer_id":"69","computer_type":"NB"})" << -1 << "" << QStringList() << QStringList({cam});
        // A stationary type needs no camera and audio test, so a missing result gives no warning.
        QTest::newRow("desktop never tested")
            << R"({"customer_id":"69","computer_type":"PC"})" << -1 << "" << QStringList() << QStringList();
        // A test that was run and failed is reported even for a stationary type; only a missing
        // result is excused.
        QTest::newRow("workstation failed test")
            << R"({"customer_id":"69","computer_type":"WS","audio_video_test_passed":false})" << -1 << ""
            << QStringList() << QStringList({cam});
        // As long as the type is unknown, a missing test result is not held against the machine.
        QTest::newRow("type unknown, never tested")
            << R"({"customer_id":"69"})" << -1 << "" << QStringList() << QStringList();
        QTest::newRow("notebook passed")
            << R"({"customer_id":"69","computer_type":"NB","audio_video_test_passed":true})" << -1 << ""
            << QStringList() << QStringList();
        // A string is not taken as a pass, so this portable type is treated as if no test had been
        // run.
        QTest::newRow("not a boolean counts as never tested")
            << R"({"customer_id":"69","computer_type":"TB","audio_video_test_passed":"yes"})" << -1 << ""
            << QStringList() << QStringList({cam});
        QTest::newRow("dashboard errors first")
            << R"({"customer_id":"69"})" << 1 << "error" << QStringList() << QStringList({sys, av});
        QTest::newRow("dashboard fine") << R"({"customer_id":"69"})" << 0 << "ok" << QStringList() << QStringList();
        // Only the state "error" gives the antivirus warning. Any text that comes with the state
        // plays no part.
        QTest::newRow("antivirus warning is no error")
            << R"({"customer_id":"69"})" << 0 << "warning" << QStringList() << QStringList();
        // The general warning comes first, followed by one for each selected entry that needs a
        // customer number.
        QTest::newRow("no customer, two entries need one")
            << R"({"computer_type":"PC"})" << -1 << "" << two
            << QStringList({none, "'Rename Computer (automatically)' requires a customer number.",
                            "'Add to Velmor Doc' requires a customer number."});
        QTest::newRow("customer set, no entry warnings")
            << R"({"customer_id":"69","computer_type":"PC"})" << -1 << "" << two << QStringList();
        // The selected tweak needs no customer number, so only the general warning remains.
        QTest::newRow("empty configuration")
            << "{}" << -1 << "" << QStringList({QString::fromStdString(kFastBoot)}) << QStringList({none});
    }

    void preflight_warnings()
    {
        QFETCH(QString, config);
        QFETCH(int, sys_error);
        QFETCH(QString, tm_state);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, warnings);
        m_env->write_config(nlohmann::json::parse(config.toStdString()));
        DeploymentWindow w;
        // The Dashboard that opens first starts its own checks; each row sets
        // the window's results itself.
        w.window.state().sys_check_error.reset();
        w.window.state().tm_check_result.reset();
        if (sys_error >= 0)
            w.window.state().sys_check_error = sys_error == 1;
        if (!tm_state.isEmpty())
            w.window.state().tm_check_result = std::pair(tm_state.toStdString(), std::string("Status"));
        for (const QString& id : selected)
            w.check(id.toStdString());
        QStringList got;
        for (const auto& text : w.page()->preflight_warnings(core::load_configuration()))
            got << QString::fromStdString(text);
        QCOMPARE(got, warnings);
    }

    void confirmation_lists_warnings_and_the_selection()
    {
        DeploymentWindow w;
        w.check(kChrome);
        w.check(kRename);
        w.check(kFastBoot);
        w.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(w.dialog());
        PageDialog* dialog = w.dialog();
        QCOMPARE(dialog->parentWidget(), &w.window);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->title(), QStringLiteral("Start Deployment?"));
        QCOMPARE(dialog->text(), QStringLiteral("The following issues were found:\n"
                                                "No customer number is set.\n"
                                                "'Rename Computer (automatically)' requires a customer number.\n"
                                                "1 program(s) and 2 tweak(s) selected.\n"
                                                "This will install software and run scripts on this machine now."));
        QVERIFY(dialog->action("Start Anyway"));
        QTRY_VERIFY(dialog->action("Start Anyway")->hasFocus());
        // Keys belong to the dialog now: no preset changes the selection under it.
        w.key(Qt::Key_F2);
        QCOMPARE(w.selection().checkedProgramCount(), 1);
        QTest::mouseClick(dialog->action("Cancel"), Qt::LeftButton);
        QTRY_VERIFY(!w.dialog());
        QVERIFY(!w.window.state().deployment_running);

        // Without warnings: the selection text alone and "Start"; Escape cancels.
        m_env->write_config({{"customer_id", "69"}, {"computer_type", "PC"}});
        w.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(w.dialog());
        dialog = w.dialog();
        QCOMPARE(dialog->text(), QStringLiteral("1 program(s) and 2 tweak(s) selected.\n"
                                                "This will install software and run scripts on this machine now."));
        QVERIFY(dialog->action("Start"));
        QVERIFY(!dialog->action("Start Anyway"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog());
        QVERIFY(!w.window.state().deployment_running);
        QCOMPARE(m_env->terminated, 0);
    }

    // Without administrator rights the confirmation says so first and offers a
    // restart that keeps the selection for the elevated copy.
    void not_elevated_warns_and_restarts_with_the_selection_kept()
    {
        test::ScopedEnv standard_user("VORADORIVA_ELEVATED", std::nullopt);
        if (platform::is_elevated())
            QSKIP("Wine gives every process an elevated token: there is no standard user to start from");
        m_env->write_config({{"customer_id", "69"}, {"computer_type", "PC"}});
        {
            DeploymentWindow w;
            w.check(kFastBoot);
            w.key(Qt::Key_Return, Qt::ControlModifier);
            QTRY_VERIFY(w.dialog());
            PageDialog* dialog = w.dialog();
            QCOMPARE(dialog->text(), QStringLiteral("The following issues were found:\n"
                                                    "VoradoRiva is not running as administrator: most tweaks will "
                                                    "fail.\n"
                                                    "0 program(s) and 1 tweak(s) selected.\n"
                                                    "This will run scripts on this machine now."));
            QVERIFY(dialog->action("Start Anyway"));
            QTest::mouseClick(dialog->action("Restart as Administrator"), Qt::LeftButton);
            QTRY_COMPARE(m_env->terminated, 1);
            const std::string shell = test::read_text(m_env->shell_log());
            QVERIFY2(shell.rfind("runas ", 0) == 0 && shell.find(" --after-restart\n") != std::string::npos,
                     shell.c_str());
            auto state = core::load_state();
            QVERIFY(state && !state->finished);
            QCOMPARE(state->tasks.size(), std::size_t(3));
            QCOMPARE(state->tasks[1].id, std::string(kFastBoot));
        }
        // The elevated copy's Deployment page offers the kept selection.
        test::ScopedEnv administrator("VORADORIVA_ELEVATED", std::string("1"));
        DeploymentWindow elevated;
        QTRY_VERIFY_WITH_TIMEOUT(elevated.dialog(), test::kRunTimeout);
        PageDialog* question = elevated.dialog();
        QCOMPARE(question->text(), QStringLiteral("A previous deployment was interrupted (0/3 tasks completed).\n"
                                                  "Resume the remaining 3 task(s)?"));
        QTest::mouseClick(question->action("Resume"), Qt::LeftButton);
        QVERIFY(elevated.selection().checkBox(kFastBoot)->isChecked());
        elevated.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(elevated.dialog() && elevated.dialog()->action("Start") &&
                    !elevated.dialog()->action("Restart as Administrator"));
        QTest::keyClick(elevated.dialog(), Qt::Key_Escape);
    }

    void selection_text_says_what_the_run_does()
    {
        struct Case {
            int programs, tweaks;
            const char* text;
        };
        for (const Case& c : {Case{2, 0,
                                   "2 program(s) and 0 tweak(s) selected.\n"
                                   "This will install software and run scripts on this machine now."},
                              Case{0, 3,
                                   "0 program(s) and 3 tweak(s) selected.\n"
                                   "This will run scripts on this machine now."}})
            QCOMPARE(ui::pages::deployment::selection_text(c.programs, c.tweaks), QString::fromUtf8(c.text));
    }

    void collect_tasks_builds_records_in_catalogue_order()
    {
        DeploymentWindow w;
        // Checked out of order; tweaks come after programs whatever the clicks.
        w.check(R"(scripts\bat\disableWidgets.bat)");
        w.check("Mozilla.Firefox");
        w.check(R"(scripts\bat\installChrome.bat)");
        // The tasks are built from the checked boxes in catalogue order, which places Chrome
        // before Firefox although it was checked after it.
        const auto tasks = w.page()->collect_tasks();
        QCOMPARE(tasks.size(), std::size_t(3));
        QCOMPARE(tasks[0].name, std::string("Google Chrome"));
        // Programs carry the category "program", while a tweak's category is empty, as the last
        // check shows.
        QCOMPARE(tasks[0].category, std::string("program"));
        QCOMPARE(tasks[1].id, std::string("Mozilla.Firefox"));
        // needs_locale, install_method and detached have to arrive in the task unchanged from the
        // catalogue entry.
        QVERIFY(tasks[1].needs_locale);
        QCOMPARE(tasks[1].install_method, std::string("winget"));
        QCOMPARE(tasks[2].name, std::string("Remove Widgets from Taskbar"));
        QVERIFY(tasks[2].detached);
        QVERIFY(tasks[2].category.empty());
    }
};

QTEST_MAIN(TstDeployment)
#include "tst_deployment.moc"
