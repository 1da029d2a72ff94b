#include "test_driver.h"

#include "app/app_controller.h"
#include "core/paths.h"
#include "platform/environment.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/pages/deployment/deployment_page.h"
#include "ui/pages/deployment/deployment_selection.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace voradoriva::app {

namespace {

using ui::material::PageDialog;
using ui::pages::DeploymentPage;

// Two tweaks that only touch the current user's registry, and one program
// that comes through winget.
const std::set<std::string> kSelection = {R"(scripts\bat\enableEndTask.bat)", R"(scripts\bat\clearRunHistory.bat)",
                                          "Microsoft.Edge"};

class Driver : public QObject {
public:
    Driver(ui::shell::MainWindow& window, std::string events, std::string shots)
        : QObject(&window), m_window(window), m_events(std::move(events)), m_shots(std::move(shots))
    {
        m_steps = {
            {"the main layout", [this] { return main_layout(); }},
            {"the Deployment page", [this] { return deployment_page(); }},
            {"the confirmation", [this] { return confirmation(); }},
            {"the progress screen", [this] { return page() && page()->progressScreen(); }},
            {"the end of the run", [this] { return end_of_run(); }},
        };
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(100);
    }

private:
    ui::shell::MainWindow& m_window;
    std::string m_events;
    std::string m_shots;
    std::vector<std::pair<std::string, std::function<bool()>>> m_steps;
    std::size_t m_step = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_layout_seen;

    void report(const nlohmann::json& event)
    {
        std::ofstream out(core::to_path(m_events), std::ios::app | std::ios::binary);
        out << event.dump() << "\n";
    }

    void shoot(const char* name)
    {
        if (m_shots.empty())
            return;
        const std::string file = m_shots + "/" + name;
        report({{"event", "shot"}, {"file", file}, {"saved", m_window.grab().save(QString::fromStdString(file))}});
    }

    void tick()
    {
        if (m_step == m_steps.size())
            return;
        if (m_steps[m_step].second()) {
            report({{"event", "reached"}, {"what", m_steps[m_step].first}, {"ms", m_clock.elapsed()}});
            if (++m_step == m_steps.size()) {
                m_timer.stop();
                QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
            }
        } else if (m_clock.elapsed() > 300000) {
            report({{"event", "error"}, {"why", "timed out waiting for " + m_steps[m_step].first}});
            m_timer.stop();
            QApplication::exit(2);
        }
    }

    DeploymentPage* page() const
    {
        ui::shell::MainLayout* layout = m_window.mainLayout();
        return layout ? dynamic_cast<DeploymentPage*>(layout->currentPage()) : nullptr;
    }

    bool main_layout()
    {
        if (m_window.currentScreen() != m_window.mainLayout())
            return false;
        // The Dashboard's probes get a few seconds before its picture.
        if (!m_layout_seen.isValid())
            m_layout_seen.start();
        if (m_layout_seen.elapsed() < 4000)
            return false;
        shoot("windows-dashboard.png");
        m_window.mainLayout()->show_page(ui::shell::MainLayout::kDeploymentIndex);
        return true;
    }

    bool deployment_page()
    {
        DeploymentPage* p = page();
        if (!p || !p->selection())
            return false;
        p->selection()->uncheck_all();
        const int checked = p->selection()->check_ids(kSelection);
        report({{"event", "selected"},
                {"checked", checked},
                {"programs", p->selection()->checkedProgramCount()},
                {"tweaks", p->selection()->checkedTweakCount()}});
        auto* start = qobject_cast<QAbstractButton*>(m_window.floatingActionButton());
        if (!start)
            return false;
        start->click();
        return true;
    }

    bool confirmation()
    {
        PageDialog* dialog = page() ? page()->openDialog() : nullptr;
        if (!dialog)
            return false;
        QPushButton* start = dialog->action(QStringLiteral("Start Anyway"));
        if (!start)
            start = dialog->action(QStringLiteral("Start"));
        if (!start)
            return false;
        report({{"event", "confirmation"}, {"title", dialog->title().toStdString()}});
        start->click();
        return true;
    }

    bool end_of_run()
    {
        PageDialog* dialog = page() ? page()->openDialog() : nullptr;
        QPushButton* later = dialog ? dialog->action(QStringLiteral("No, I'll do it later")) : nullptr;
        if (!later)
            return false;
        report(
            {{"event", "finished"}, {"title", dialog->title().toStdString()}, {"text", dialog->text().toStdString()}});
        shoot("windows-deployment.png");
        later->click();
        return true;
    }
};

}  // namespace

void start_test_driver(AppController& controller)
{
    const std::string events = platform::get_env("VORADORIVA_TEST_DRIVER").value_or("");
    if (events.empty() || !controller.window())
        return;
    new Driver(*controller.window(), events, platform::get_env("VORADORIVA_TEST_SHOTS").value_or(""));
}

}  // namespace voradoriva::app
