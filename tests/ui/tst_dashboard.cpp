// The Dashboard with fake probes: what each card shows and when it is red,
// which probes a visit starts, the refresh buttons, click-to-copy, the audio
// and video card, and the Windows Updates hand-over.
#include "core/config_ops.h"
#include "core/config_store.h"
#include "core/deployment_state.h"
#include "core/paths.h"
#include "core/settings.h"
#include "fake_page_host.h"
#include "support_env.h"
#include "support_fakes.h"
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

Q_DECLARE_METATYPE(CheckStatus)

namespace {

// Answers set by the test; each probe counts its calls and can be held until
// the test lets it finish.
class FakeProbes {
public:
    FakeProbes() { install(); }
    ~FakeProbes() { release(); }

    void set(const std::string& probe, CheckStatus status)
    {
        std::lock_guard lock(m_mutex);
        m_status[probe] = std::move(status);
    }
    void set_hardware(std::optional<core::HardwareInfo> hw)
    {
        std::lock_guard lock(m_mutex);
        m_hardware = std::move(hw);
    }
    void hold() { m_gate.hold(); }
    void release() { m_gate.release(); }
    int calls(const std::string& probe) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_calls.find(probe);
        return it == m_calls.end() ? 0 : it->second;
    }
    int total_calls() const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [probe, count] : m_calls)
            n += count;
        return n;
    }

private:
    CheckStatus answer(const std::string& probe)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_calls[probe];
        }
        m_gate.pass();
        std::lock_guard lock(m_mutex);
        return m_status[probe];
    }
    void install()
    {
        m_status = {
            {"activation", {"ok", "Activated"}}, {"drivers", {"ok", "Clean"}}, {"antivirus", {"ok", "Installed"}}};
        core::HardwareInfo hw;
        hw.cpu = "Ryzen 7 5800U";
        hw.cores = "8";
        hw.threads = "16";
        hw.ram_gb = 16;
        hw.ram_type = "DDR4";
        hw.ram_modules = "2";
        hw.ram_slots_total = "2";
        hw.serial = "5CG1234XYZ";
        hw.disks = {"477 GB NVMe (C:)"};
        hw.private_ips = {"192.168.1.20", "fd00::20"};
        hw.public_ip = "203.0.113.7";
        m_hardware = hw;
        ui::pages::DashboardProbes probes;
        probes.system_info = [this] {
            std::lock_guard lock(m_mutex);
            ++m_calls["system_info"];
            return core::SystemInfoStatuses{{"ok", "Windows 11 Pro"}, {"ok", "64-bit"}, {"ok", "Installed"}};
        };
        probes.activation = [this] { return answer("activation"); };
        probes.drivers = [this] { return answer("drivers"); };
        probes.antivirus = [this] { return answer("antivirus"); };
        probes.hardware = [this] {
            answer("hardware");
            std::lock_guard lock(m_mutex);
            return m_hardware;
        };
        m_installed.emplace(ui::pages::dashboard_probes_seam(), probes);
    }

    mutable std::mutex m_mutex;
    test::Gate m_gate;
    std::map<std::string, CheckStatus> m_status;
    std::optional<core::HardwareInfo> m_hardware;
    std::map<std::string, int> m_calls;
    // Last, so the real probes are back before the answers go.
    std::optional<platform::Seam<ui::pages::DashboardProbes>::Override> m_installed;
};

// "state Label: text" for status rows, "... Text..." for waiting rows, in order.
QStringList rows(QWidget* card)
{
    QStringList out;
    for (QWidget* w : card->findChildren<QWidget*>()) {
        if (w->objectName() == QLatin1String("status_row")) {
            auto* icon = w->findChild<QLabel*>(QStringLiteral("status_icon"));
            auto labels = w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            out << QStringLiteral("%1 %2 %3")
                       .arg(icon->property("state").toString(), labels.at(1)->text(),
                            w->findChild<QLabel*>(QStringLiteral("status_text"))->text());
        } else if (w->objectName() == QLatin1String("loading_row")) {
            for (QLabel* label : w->findChildren<QLabel*>())
                out << QStringLiteral("...") + label->text();
        } else if (w->objectName() == QLatin1String("info_row")) {
            out << w->findChild<QLabel*>()->text() + QLatin1Char(' ') +
                       w->findChild<QLabel*>(QStringLiteral("info_value"))->text();
        }
    }
    return out;
}

bool has_text(QWidget* card, const QString& text)
{
    const auto labels = card->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
}

void write_config(const std::string& json)
{
    std::filesystem::create_directories(core::to_path(core::machine_data_dir()));
    test::write_text(core::to_path(core::config_file_path()), json);
}

bool red(ui::material::Card* card)
{
    return card->borderWidth() == 2 && card->borderColor() == ui::material::red_accent_400();
}

QToolButton* refresh(ui::material::Card* card)
{
    return card->findChild<QToolButton*>(QStringLiteral("refresh_button"));
}

}  // namespace

class TestDashboard : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::MachineSandbox> m_machine;
    std::unique_ptr<FakeProbes> m_probes;
    std::unique_ptr<test::FakePageHost> m_window;
    QPointer<DashboardPage> m_page;

    DashboardPage* build()
    {
        delete m_page.data();
        m_page = new DashboardPage(*m_window);
        m_page->resize(1200, 700);
        m_page->show();
        return m_page;
    }
    // The system check has come back and shows its rows.
    void wait_for_system_check()
    {
        QTRY_VERIFY(!m_window->state().system_check_results.empty());
        QTRY_COMPARE(rows(m_page->systemCard()).size(), 5);
        QVERIFY(!rows(m_page->systemCard()).join(' ').contains("..."));
    }
    void wait_idle()
    {
        auto& s = m_window->state();
        QTRY_VERIFY(!s.system_check_run.running && !s.tm_check_run.running && !s.hw_check_run.running);
    }

private slots:
    void initTestCase() { ui::apply_dark_theme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void init()
    {
        m_machine = std::make_unique<test::MachineSandbox>();
        m_probes = std::make_unique<FakeProbes>();
        m_window = std::make_unique<test::FakePageHost>();
    }
    void cleanup()
    {
        m_probes->release();
        if (m_window)
            wait_idle();
        delete m_page.data();
        m_window.reset();
        m_probes.reset();
        m_machine.reset();
    }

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
        m_probes->hold();
        build();
        QCOMPARE(rows(m_page->systemCard()), (QStringList{"... OS...", "... Architecture...", "... Winget...",
                                                          "... Activation...", "... Drivers..."}));
        QVERIFY(!red(m_page->systemCard()));
        m_probes->release();
        wait_for_system_check();
        auto line = [](const char* label, const CheckStatus& s) {
            return QStringLiteral("%1 %2: %3")
                .arg(QString::fromStdString(s.first), QLatin1String(label), QString::fromStdString(s.second));
        };
        QCOMPARE(rows(m_page->systemCard()),
                 (QStringList{"ok OS: Windows 11 Pro", "ok Architecture: 64-bit", "ok Winget: Installed",
                              line("Activation", activation), line("Drivers", drivers)}));
        QCOMPARE(red(m_page->systemCard()), error);
        QCOMPARE(m_window->state().sys_check_error, std::optional<bool>(error));
    }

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
        const int before = m_probes->total_calls();
        QCOMPARE(m_probes->calls("hardware"), 1);

        m_probes->set_hardware(core::HardwareInfo{});
        delete m_page.data();  // the page is left: nothing of it is kept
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
        build();
        wait_idle();
        QCOMPARE(m_probes->total_calls(), before + 1);
    }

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
        core::HardwareInfo changed;
        changed.cpu = "Core i5";
        m_probes->set_hardware(changed);
        m_probes->release();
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
        QVERIFY(m_window->state().system_check_results.empty());
        QCOMPARE(m_window->state().sys_check_error, std::optional<bool>(true));
        QCOMPARE(rows(m_page->systemCard()).filter("...").size(), 5);
        m_probes->release();
        wait_for_system_check();
        QVERIFY(!red(m_page->systemCard()));
        QCOMPARE(m_window->state().sys_check_error, std::optional<bool>(false));
        QCOMPARE(m_probes->calls("activation"), 2);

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
        QTRY_COMPARE(rows(m_page->antivirusCard()), QStringList{"error Status: Not found!"});
        QVERIFY(red(m_page->antivirusCard()));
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
        QTest::newRow("workstation") << R"({"computer_type":"WS"})" << QStringList{"warning Status: Stationary (WS)"}
                                     << false << "Start Test";
        QTest::newRow("type unknown yet") << R"({"audio_video_test_passed":null,"computer_type":""})"
                                          << QStringList{"... Detecting device..."} << false << "Start Test";
        QTest::newRow("notebook") << R"({"audio_video_test_passed":null,"computer_type":"NB"})"
                                  << QStringList{"error Status: Pending"} << true << "Start Test";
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
        QTRY_COMPARE(::rows(m_page->audioVideoCard()), rows);
        QCOMPARE(::red(m_page->audioVideoCard()), red);
        QCOMPARE(m_page->audioVideoButton()->text(), button);
    }

    // A run with tasks left is announced on the Dashboard until it is done.
    void an_unfinished_deployment_is_announced()
    {
        std::filesystem::create_directories(core::state_dir());
        test::write_text(
            core::state_file_path(),
            core::serialize_state(
                {"2025-06-30T10:00:00", true, {{"a", "A", "success"}, {"b", "B", "cancelled"}, {"c", "C", "failed"}}}));
        build();
        auto* line = m_page->findChild<QLabel*>(QStringLiteral("unfinished_deployment"));
        QVERIFY(line);
        QTRY_VERIFY(line->isVisibleTo(m_page));
        QCOMPARE(line->text(),
                 QStringLiteral("An unfinished deployment waits: 2 of 3 task(s) left. Open Deployment to resume it."));
        core::clear_state();
        build();
        // Once the store queue has answered, nothing is announced.
        auto settled = std::make_shared<bool>(false);
        ui::after_pending_writes(m_page, [settled] { *settled = true; });
        QTRY_VERIFY(*settled);
        QApplication::processEvents();
        line = m_page->findChild<QLabel*>(QStringLiteral("unfinished_deployment"));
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
        core::take_computer_type_in_place("");
    }

    void audio_video_dialog_is_replaced_and_reports()
    {
        write_config(R"({"computer_type":"NB"})");
        int started = 0;
        std::function<void(bool)> complete;
        m_window->audio_video_hook = [&](QWidget*, std::function<void(bool)> on_complete) {
            complete = std::move(on_complete);
            return ui::shell::AudioVideoDialogEntry{new QDialog(m_window.get()), [&started] { ++started; }};
        };
        build();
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
        m_window->show();
        build();
        QTRY_COMPARE(rows(m_page->deviceCard()).size(), 7);
        QCOMPARE(rows(m_page->deviceCard()),
                 (QStringList{"CPU: " + QString::fromStdString(hw.cpu) + " (4C/8T)",
                              "GPU: Intel(R) Iris(R) Xe Graphics, NVIDIA GeForce MX450", "RAM: 16 GB (1/2 slots)",
                              "Disks: Unknown", "Serial: Unknown", "Private IP: Unknown", "Public IP: Unavailable"}));
        hw.ram_gb.reset();
        QCOMPARE(ui::pages::hardware_rows(hw)[2].second, QStringLiteral("Unknown"));

        auto* area = m_page->deviceCard()->findChildren<QAbstractButton*>(QStringLiteral("info_copy")).at(0);
        QVERIFY(area->toolTip().endsWith("\nClick to copy"));
        QTest::mouseClick(area, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(hw.cpu) + " (4C/8T)");
        QCOMPARE(m_window->snackBar()->text(), QStringLiteral("CPU copied to clipboard"));
        QVERIFY(m_window->snackBar()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->snackBar()->isVisible(), 3000);
    }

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

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
