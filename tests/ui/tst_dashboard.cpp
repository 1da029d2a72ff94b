// The Dashboard with fake probes: what each card shows and when it is red,
// which probes a visit starts, the refresh buttons, click-to-copy, the audio
// and video card (the Windows Updates hand-over: tst_dashboard_updates.cpp).
#include "core/config_ops.h"
#include "core/config_store.h"
#include "core/deployment_state.h"
#include "core/paths.h"
#include "core/settings.h"
#include "support_env.h"
#include "support_fakes.h"
#include "tst_dashboard_fixture.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/pages/dashboard/dashboard_page.h"
#include "ui/pages/dashboard/dashboard_rows.h"
#include "ui/pages/dashboard/update_steps.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

using namespace voradoriva;
using core::CheckStatus;
using ui::pages::DashboardPage;

// Drives a real Dashboard page against scripted probes and compares what its cards show with what
// lands in the window's state. A typical test sets the answers, closes the gate, builds the page,
// looks at the waiting rows, opens the gate and then polls until the results arrive. Results live
// in the window's state rather than in the page, so deleting and rebuilding the page stands for
// leaving and coming back. Answers and config have to be in place before the build or refresh that
// is to read them.
Q_DECLARE_METATYPE(CheckStatus)

using test::has_text;
using test::red;
using test::refresh;
using test::rows;
using test::write_config;

// QObject has to stay the first base class, as moc requires. Qt Test runs the private slots as
// tests and calls init() and cleanup() around each data row as well, so two rows of one table
// never share a window, probes or a machine.
class TestDashboard : public QObject, private test::DashboardFixture {
    Q_OBJECT

private slots:
    // QTEST_MAIN has already created the application object when this runs, so the cast has
    // something to find. The theme is applied once, for the whole run.
    void initTestCase() { ui::apply_dark_theme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init() { set_up(); }
    void cleanup() { tear_down(); }

    // Only an "error" status is expected to turn the card red; the timeout row pins down that a
    // "warning" does not.
    void system_check_data()
    {
        QTest::addColumn<CheckStatus>("activation");
        QTest::addColumn<CheckStatus>("drivers");
        QTest::addColumn<bool>("error");
        QTest::newRow("all fine") << CheckStatus{"ok", "Activated"} << CheckStatus{"ok", "Clean"} << false;
        QTest::newRow("driver timeout is a warning")
            << CheckStatus{"ok", "Activated"} << CheckStatus{"warning", "Timeout"} << false;
        QTest::newRow("not activated") << CheckStatus{"error", "Not Activated"} << CheckStatus{"ok", "Clean"} << true;
        QTest::newRow("faulty devices") << CheckStatus{"ok", "Activated"} << CheckStatus{"error", "3 Errors"} << true;
    }
    void system_check()
    {
        QFETCH(CheckStatus, activation);
        QFETCH(CheckStatus, drivers);
        QFETCH(bool, error);
        m_probes->set("activation", activation);
        m_probes->set("drivers", drivers);
        // The gate is closed before the page exists, so the held probes cannot finish before the
        // waiting rows are compared.
        m_probes->hold();
        build();
        QCOMPARE(rows(m_page->systemCard()), (QStringList{"... OS...", "... Architecture...", "... Winget...",
                                                          "... Activation...", "... Drivers..."}));
        QVERIFY(!red(m_page->systemCard()));
        m_probes->release();
        wait_for_system_check();
        // Builds the expected row in the format rows() returns: "Drivers" with {"error", "3
        // Errors"} becomes "error Drivers: 3 Errors".
        auto line = [](const char* label, const CheckStatus& s) {
            return QStringLiteral("%1 %2: %3")
                .arg(QString::fromStdString(s.first), QLatin1String(label), QString::fromStdString(s.second));
        };
        QCOMPARE(rows(m_page->systemCard()),
                 (QStringList{"ok OS: Windows 11 Pro", "ok Architecture: 64-bit", "ok Winget: Installed",
                              line("Activation", activation), line("Drivers", drivers)}));
        QCOMPARE(red(m_page->systemCard()), error);
        // Compared as an optional, so a verdict that was never stored fails the row that expects
        // false instead of passing for it.
        QCOMPARE(m_window->state().sys_check_error, std::optional<bool>(error));
    }

    // A failed hardware read leaves nothing to reuse, so the next visit tries it again, while
    // failed checks count as results and are kept. The call totals prove both: the second visit
    // adds exactly one call, the third adds none.
    void returning_starts_no_probe_and_retries_a_failed_hardware_read()
    {
        m_probes->set("antivirus", {"error", "Not found!"});
        m_probes->set("activation", {"error", "Not Activated"});
        m_probes->set_hardware(std::nullopt);
        build();
        wait_for_system_check();
        wait_idle();
        QCOMPARE(rows(m_page->deviceCard()), QStringList());
        QVERIFY(has_text(m_page->deviceCard(), QStringLiteral("Could not read hardware info.")));
        // Taken after wait_idle(), so no run of the first visit can still raise the count later.
        const int before = m_probes->total_calls();
        QCOMPARE(m_probes->calls("hardware"), 1);

        // Even an empty HardwareInfo counts as a successful read: it gives seven rows and stops
        // further retries.
        m_probes->set_hardware(core::HardwareInfo{});
        delete m_page.data();  // the page is left: nothing of it is kept
        // Held again so that the hardware card can be caught waiting while the other cards already
        // show stored results.
        m_probes->hold();
        build();
        // Stored results show at once, red where they were red.
        QCOMPARE(rows(m_page->systemCard()).size(), 5);
        QVERIFY(red(m_page->systemCard()));
        QCOMPARE(rows(m_page->antivirusCard()), QStringList{"error Status: Not found!"});
        QVERIFY(red(m_page->antivirusCard()));
        QCOMPARE(rows(m_page->deviceCard()), QStringList{"... Reading hardware..."});
        m_probes->release();
        wait_idle();
        QCOMPARE(m_probes->total_calls(), before + 1);
        QCOMPARE(m_probes->calls("hardware"), 2);
        QTRY_COMPARE(rows(m_page->deviceCard()).size(), 7);
        // The hardware result is stored by now, so this visit has nothing left to start.
        build();
        wait_idle();
        QCOMPARE(m_probes->total_calls(), before + 1);
    }

    // The run flags and results belong to the window, so a probe outlives the page that started
    // it. The first half checks that a second page takes over the running probes; the second half
    // checks that a result is stored with no page there at all.
    void a_probe_from_a_left_page_stores_its_result()
    {
        m_probes->hold();
        build();
        delete m_page.data();
        build();  // a rebuild while the probes run starts none of them again
        m_probes->release();
        wait_for_system_check();
        wait_idle();
        QCOMPARE(m_probes->calls("activation"), 1);
        QCOMPARE(m_probes->calls("hardware"), 1);
        QCOMPARE(rows(m_page->antivirusCard()), QStringList{"ok Status: Installed"});
        QCOMPARE(rows(m_page->deviceCard()).size(), 7);

        m_probes->hold();
        refresh(m_page->deviceCard())->click();
        delete m_page.data();  // left while the read runs
        // Changed while the gate is closed: the hardware probe reads its answer only after passing
        // the gate, so it returns this CPU and not the one set at install.
        core::HardwareInfo changed;
        changed.cpu = "Core i5";
        m_probes->set_hardware(changed);
        m_probes->release();
        // The first operand guards the access to the optional, which may be empty while the read
        // is under way.
        QTRY_VERIFY(m_window->state().device_info_results && m_window->state().device_info_results->cpu == "Core i5");
    }

    void system_check_refresh()
    {
        m_probes->set("activation", {"error", "Not Activated"});
        build();
        wait_for_system_check();
        QVERIFY(red(m_page->systemCard()));

        m_probes->set("activation", {"ok", "Activated"});
        m_probes->hold();
        refresh(m_page->systemCard())->click();
        // The border goes at once; the old verdict stays until the new one is in.
        QVERIFY(!red(m_page->systemCard()));
        // wait_for_system_check() depends on this clearing. If the old results stayed, it would
        // return at once and the checks after it would look at the previous run.
        QVERIFY(m_window->state().system_check_results.empty());
        QCOMPARE(m_window->state().sys_check_error, std::optional<bool>(true));
        QCOMPARE(rows(m_page->systemCard()).filter("...").size(), 5);
        m_probes->release();
        wait_for_system_check();
        QVERIFY(!red(m_page->systemCard()));
        QCOMPARE(m_window->state().sys_check_error, std::optional<bool>(false));
        // One call from the build and one from the refresh; a click must not start the probe
        // twice.
        QCOMPARE(m_probes->calls("activation"), 2);

        // From good to bad this time, without holding: the wait helper is enough because the click
        // empties the stored results.
        m_probes->set("drivers", {"error", "2 Errors"});
        refresh(m_page->systemCard())->click();
        wait_for_system_check();
        QVERIFY(red(m_page->systemCard()));
    }

    void antivirus_refresh()
    {
        m_probes->set("antivirus", {"error", "Not found!"});
        m_probes->hold();
        build();
        QCOMPARE(rows(m_page->antivirusCard()), QStringList{"... Checking Antivirus..."});
        m_probes->release();
        // Polled, because opening the gate only lets the probe finish; its result reaches the card
        // later, through the event loop.
        QTRY_COMPARE(rows(m_page->antivirusCard()), QStringList{"error Status: Not found!"});
        QVERIFY(red(m_page->antivirusCard()));
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents, so the check also works when the window is not shown.
        QVERIFY(!m_page->antivirusButton()->isHidden());

        m_probes->set("antivirus", {"ok", "Installed"});
        m_probes->hold();
        refresh(m_page->antivirusCard())->click();
        QCOMPARE(rows(m_page->antivirusCard()), QStringList{"... Checking Antivirus..."});
        QVERIFY(!red(m_page->antivirusCard()));
        m_probes->release();
        QTRY_COMPARE(rows(m_page->antivirusCard()), QStringList{"ok Status: Installed"});
        QVERIFY(!red(m_page->antivirusCard()));
        QVERIFY(m_page->antivirusButton()->isHidden());
        QCOMPARE(m_window->state().tm_check_result, std::optional<CheckStatus>(CheckStatus{"ok", "Installed"}));
    }

    // A stored true or false decides the card whatever the computer type. Without one the type
    // decides: PC and WS give a warning, NB and AIO an error that is still pending, and an empty
    // type keeps the card waiting.
    void audio_video_card_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("button");
        QTest::newRow("passed") << R"({"audio_video_test_passed":true,"computer_type":"NB"})"
                                << QStringList{"ok Status: Passed"} << false << "Rerun Test";
        QTest::newRow("failed") << R"({"audio_video_test_passed":false,"computer_type":"PC"})"
                                << QStringList{"error Status: Failed"} << true << "Rerun Test";
        QTest::newRow("desktop") << R"({"audio_video_test_passed":null,"computer_type":"PC"})"
                                 << QStringList{"warning Status: Stationary (PC)"} << false << "Start Test";
        // The verdict key is left out here, which has to act like the null in the desktop row.
        QTest::newRow("workstation") << R"({"computer_type":"WS"})" << QStringList{"warning Status: Stationary (WS)"}
                                     << false << "Start Test";
        QTest::newRow("type unknown yet") << R"({"audio_video_test_passed":null,"computer_type":""})"
                                          << QStringList{"... Detecting device..."} << false << "Start Test";
        QTest::newRow("notebook") << R"({"audio_video_test_passed":null,"computer_type":"NB"})"
                                  << QStringList{"error Status: Pending"} << true << "Start Test";
        // The string "yes" is no boolean, so it must count as no verdict, not as passed.
        QTest::newRow("not a flag") << R"({"audio_video_test_passed":"yes","computer_type":"AIO"})"
                                    << QStringList{"error Status: Pending"} << true << "Start Test";
    }
    void audio_video_card()
    {
        QFETCH(QString, config);
        QFETCH(QStringList, rows);
        QFETCH(bool, red);
        QFETCH(QString, button);
        write_config(config.toStdString());
        build();
        // The fetched variables rows and red hide the helper functions of the same names, hence
        // the leading colons.
        QTRY_COMPARE(::rows(m_page->audioVideoCard()), rows);
        QCOMPARE(::red(m_page->audioVideoCard()), red);
        QCOMPARE(m_page->audioVideoButton()->text(), button);
    }

    // A run with tasks left is announced on the Dashboard until it is done.
    void an_unfinished_deployment_is_announced()
    {
        std::filesystem::create_directories(core::state_dir());
        // Of the three tasks only "success" counts as done; "cancelled" and "failed" are both
        // left, which gives the "2 of 3" below.
        test::write_text(
            core::state_file_path(),
            core::serialize_state(
                {"2025-06-30T10:00:00", true, {{"a", "A", "success"}, {"b", "B", "cancelled"}, {"c", "C", "failed"}}}));
        build();
        auto* line = m_page->findChild<QLabel*>(QStringLiteral("unfinished_deployment"));
        QVERIFY(line);
        // Visibility is asked relative to the page, so it does not matter whether the window
        // around it is shown.
        QTRY_VERIFY(line->isVisibleTo(m_page));
        QCOMPARE(line->text(),
                 QStringLiteral("An unfinished deployment waits: 2 of 3 task(s) left. Open Deployment to resume it."));
        core::clear_state();
        build();
        // Once the store queue has answered, nothing is announced.
        auto settled = std::make_shared<bool>(false);
        // Absence cannot be polled for, since a label not shown yet looks the same as one that
        // never comes. The test waits for the queue to answer first. The flag is shared so that a
        // late callback still has valid memory if the test has already returned.
        ui::after_pending_writes(m_page, [settled] { *settled = true; });
        QTRY_VERIFY(*settled);
        QApplication::processEvents();
        line = m_page->findChild<QLabel*>(QStringLiteral("unfinished_deployment"));
        // Both outcomes are fine: no label at all, or one that exists but is hidden.
        QVERIFY(!line || !line->isVisibleTo(m_page));
    }

    // After a failed detection the footer shows "PC" in place of a stored
    // type, and so does the card, which would otherwise wait for good.
    void a_type_taken_in_place_of_a_failed_detection_counts()
    {
        write_config(R"({"computer_type":""})");
        core::take_computer_type_in_place("PC");
        build();
        QTRY_COMPARE(::rows(m_page->audioVideoCard()), QStringList{"warning Status: Stationary (PC)"});
        // Set back to empty so that "PC" is not carried on past this test.
        core::take_computer_type_in_place("");
    }

    // Each build asks the hook for a new dialog, and the previous one must go. The hook keeps the
    // completion callback so the test can report a verdict as the dialog would.
    void audio_video_dialog_is_replaced_and_reports()
    {
        write_config(R"({"computer_type":"NB"})");
        int started = 0;
        std::function<void(bool)> complete;
        m_window->audio_video_hook = [&](QWidget*, std::function<void(bool)> on_complete) {
            // Overwritten on each call, so after the second build it reports to the page now on
            // show.
            complete = std::move(on_complete);
            return ui::shell::AudioVideoDialogEntry{new QDialog(m_window.get()), [&started] { ++started; }};
        };
        build();
        // A QPointer becomes null when the dialog is destroyed, which is how the replacement is
        // noticed below.
        QPointer<QWidget> first = m_window->state().audio_video_dialog;
        QVERIFY(first);
        build();
        QTRY_VERIFY(!first);
        QVERIFY(m_window->state().audio_video_dialog);
        m_page->audioVideoButton()->click();
        QCOMPARE(started, 1);

        complete(false);
        QCOMPARE(rows(m_page->audioVideoCard()), QStringList{"error Status: Failed"});
        QVERIFY(red(m_page->audioVideoCard()));
        // A verdict reported live labels the button "Rerun Check", whereas one read from the
        // config gives "Rerun Test" in the table above.
        QCOMPARE(m_page->audioVideoButton()->text(), QStringLiteral("Rerun Check"));
        complete(true);
        QCOMPARE(rows(m_page->audioVideoCard()), QStringList{"ok Status: Passed"});
        QVERIFY(!red(m_page->audioVideoCard()));
    }

    void device_info_rows_copy_the_whole_value()
    {
        core::HardwareInfo hw;
        hw.cpu = "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz with a name far too long for the card";
        hw.cores = "4";
        hw.threads = "8";
        hw.ram_gb = 16;
        hw.ram_modules = "1";
        hw.ram_slots_total = "2";
        hw.gpus = {"Intel(R) Iris(R) Xe Graphics", "NVIDIA GeForce MX450"};
        hw.public_ip = "Unavailable";
        m_probes->set_hardware(hw);
        // The snack bar's isVisible() is true only if its ancestors are shown too, so this test
        // needs the window on screen.
        m_window->show();
        build();
        QTRY_COMPARE(rows(m_page->deviceCard()).size(), 7);
        QCOMPARE(rows(m_page->deviceCard()),
                 (QStringList{"CPU: " + QString::fromStdString(hw.cpu) + " (4C/8T)",
                              "GPU: Intel(R) Iris(R) Xe Graphics, NVIDIA GeForce MX450", "RAM: 16 GB (1/2 slots)",
                              "Disks: Unknown", "Serial: Unknown", "Private IP: Unknown", "Public IP: Unavailable"}));
        // Without a size the RAM row, index 2, falls back to "Unknown" although the module and
        // slot counts are still set.
        hw.ram_gb.reset();
        QCOMPARE(ui::pages::hardware_rows(hw)[2].second, QStringLiteral("Unknown"));

        // The first copy area belongs to the CPU row. What it copies is the value with the core
        // counts but without the "CPU: " label.
        auto* area = m_page->deviceCard()->findChildren<QAbstractButton*>(QStringLiteral("info_copy")).at(0);
        QVERIFY(area->toolTip().endsWith("\nClick to copy"));
        QTest::mouseClick(area, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(hw.cpu) + " (4C/8T)");
        QCOMPARE(m_window->snackBar()->text(), QStringLiteral("CPU copied to clipboard"));
        QVERIFY(m_window->snackBar()->isVisible());
        // The message has to go away by itself, within three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->snackBar()->isVisible(), 3000);
    }
};

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
