/*
 * Supplies scripted probe answers, readers that turn a card's widgets into comparable strings, and
 * a base class that builds and tears down the page. The page runs the installed probes; each one
 * is counted, and all but the system info one then wait at a gate the test controls. Results end
 * up in the window's state, which outlives single pages. Teardown has a fixed order: open the
 * gate, wait for the runs, then drop page, window, probes and machine.
 */
#pragma once

// The Dashboard's tests share this: fake probes that count and can be held,
// readers of the cards' rows, and a page built over a fake window.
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

namespace voradoriva::test {

using core::CheckStatus;

// Answers set by the test; each probe counts its calls and can be held until
// the test lets it finish.
class FakeProbes {
public:
    // The probes are in place once construction ends, so this object has to exist before a page is
    // built.
    FakeProbes() { install(); }
    // Opens the gate first, so that no probe is left waiting on a member about to be destroyed.
    ~FakeProbes() { release(); }

    // May be called while probes are held: they read their status after the gate, so a change made
    // in between is what they return.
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
    // Counts calls begun, not finished: a held probe is already included. A probe that was never
    // called gives 0.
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
    // Counts the call, waits at the gate, then reads the answer, in that order.
    CheckStatus answer(const std::string& probe)
    {
        {
            // This lock ends before the gate. Kept across the wait, it would block set() and
            // calls() in the test, which could then never reach release().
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
        // Set without the lock, as no probe is installed yet that could read it.
        m_hardware = hw;
        ui::pages::DashboardProbes probes;
        // Does not pass the gate, so hold() does not delay this one.
        probes.system_info = [this] {
            std::lock_guard lock(m_mutex);
            ++m_calls["system_info"];
            return core::SystemInfoStatuses{{"ok", "Windows 11 Pro"}, {"ok", "64-bit"}, {"ok", "Installed"}};
        };
        probes.activation = [this] { return answer("activation"); };
        probes.drivers = [this] { return answer("drivers"); };
        probes.antivirus = [this] { return answer("antivirus"); };
        // Uses answer() only to count and wait; the status it returns is dropped. The lock is
        // taken afterwards because answer() locks the same non-recursive mutex.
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
inline QStringList rows(QWidget* card)
{
    QStringList out;
    for (QWidget* w : card->findChildren<QWidget*>()) {
        if (w->objectName() == QLatin1String("status_row")) {
            auto* icon = w->findChild<QLabel*>(QStringLiteral("status_icon"));
            // Only direct children, so that index 1 is the row's label, next to the icon. State
            // "ok", label "OS:" and text "Windows 11 Pro" give "ok OS: Windows 11 Pro".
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

// Matches a label's entire text; a part of it is not enough.
inline bool has_text(QWidget* card, const QString& text)
{
    const auto labels = card->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
}

// Creates the directory first and replaces the config with exactly this JSON. Call it before
// build().
inline void write_config(const std::string& json)
{
    std::filesystem::create_directories(core::to_path(core::machine_data_dir()));
    test::write_text(core::to_path(core::config_file_path()), json);
}

// Width and colour must both match, so a red border of another width does not count.
inline bool red(ui::material::Card* card)
{
    return card->borderWidth() == 2 && card->borderColor() == ui::material::red_accent_400();
}

// Gives null if the card has no such button; the tests click the result directly.
inline QToolButton* refresh(ui::material::Card* card)
{
    return card->findChild<QToolButton*>(QStringLiteral("refresh_button"));
}

// A machine of its own, fake probes and a fake window for each test; the
// test class calls set_up() and tear_down() from its init() and cleanup().
class DashboardFixture {
protected:
    std::unique_ptr<test::MachineSandbox> m_machine;
    std::unique_ptr<FakeProbes> m_probes;
    std::unique_ptr<test::FakePageHost> m_window;
    // Does not own the page, but becomes null when the page is deleted, so deleting it again
    // through data() is harmless.
    QPointer<ui::pages::DashboardPage> m_page;

    // Acts as a fresh visit: the old page goes first, while the window and its stored results
    // stay.
    ui::pages::DashboardPage* build()
    {
        delete m_page.data();
        m_page = new ui::pages::DashboardPage(*m_window);
        m_page->resize(1200, 700);
        m_page->show();
        return m_page;
    }
    // The system check has come back and shows its rows.
    void wait_for_system_check()
    {
        // Stored results come first, then the rows. The count alone proves nothing, since the
        // waiting card has five rows too; hence the last check for dots. A failure here returns
        // from this helper only, not from the calling test.
        QTRY_VERIFY(!m_window->state().system_check_results.empty());
        QTRY_COMPARE(rows(m_page->systemCard()).size(), 5);
        QVERIFY(!rows(m_page->systemCard()).join(' ').contains("..."));
    }
    // Looks at the window's run flags, so it also works when no page exists.
    void wait_idle()
    {
        auto& s = m_window->state();
        QTRY_VERIFY(!s.system_check_run.running && !s.tm_check_run.running && !s.hw_check_run.running);
    }

    void set_up()
    {
        m_machine = std::make_unique<test::MachineSandbox>();
        m_probes = std::make_unique<FakeProbes>();
        m_window = std::make_unique<test::FakePageHost>();
    }
    void tear_down()
    {
        // Must come first: a probe still held would keep its run flag set, and wait_idle() would
        // time out.
        m_probes->release();
        if (m_window)
            wait_idle();
        // The page was built on a reference to the window, so it has to go before the window does.
        delete m_page.data();
        m_window.reset();
        m_probes.reset();
        m_machine.reset();
    }
};

}  // namespace voradoriva::test
