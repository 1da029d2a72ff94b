#pragma once

#include "core/config_store.h"
#include "core/deployment_run.h"
#include "deployment_observer.h"
#include "platform/seam.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace voradoriva::ui::material {
class PageDialog;
}
namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

namespace deployment {
class DeploymentSelection;
class ProgressScreen;
}  // namespace deployment

// What a run started from the page uses besides the catalogue.
struct DeploymentRunSetup {
    core::DeploymentServices services;
    core::RunTimings timings;
    deployment::QueuedObserver::EngineHook engine_hook;  // tests only
};
// The company services and the standard timings.
DeploymentRunSetup default_run_setup();
// What every run started from now on uses: default_run_setup() unless a test
// puts in its services and timings.
platform::Seam<DeploymentRunSetup>& deployment_run_setup_seam();

// The Deployment page: the selection, and from the first run on the progress
// screen in its place. It hears the run on the UI thread only (through a
// QueuedObserver); everything it asks of the run is thread-safe.
class DeploymentPage : public QWidget, private core::DeploymentObserver {
public:
    explicit DeploymentPage(shell::PageHost& window);
    ~DeploymentPage() override;

    // The page's key handler: presets on F1.., Escape unchecks all,
    // Ctrl+Enter starts. Silent while a run is under way or a dialog of the
    // page waits for an answer.
    bool on_keyboard(QKeyEvent* event);
    std::vector<core::DeploymentTask> collect_tasks() const;
    std::vector<std::string> preflight_warnings(const core::ConfigRecord& config) const;
    void request_start();
    void request_skip();
    void request_cancel();
    // Reads the resume record on the store queue and asks the resume question
    // when it arrives; one read at a time, nothing while the question is open.
    void check_unfinished_deployment();
    void handle_resume(bool resume);

    // Null on the page that only says a run is in progress.
    deployment::DeploymentSelection* selection() const { return m_selection; }
    // The screen of the latest run, if any.
    deployment::ProgressScreen* progressScreen() const { return m_progress; }
    // The page's dialog that is open, if any.
    material::PageDialog* openDialog() const;

private:
    void confirm_start();
    // Keeps the selection in the resume state and starts an elevated copy,
    // which offers it; this copy then ends.
    void restart_as_administrator();
    // True (with a note to the technician) while the update loop is set up.
    bool refuse_during_update_loop_setup();
    void start_deployment();
    void show_reboot_dialog(const core::RunSummary& summary);
    // A new run of exactly these tasks, through the confirmation.
    void retry_tasks(const std::vector<std::string>& ids);
    void show_crash_dialog(const QString& error);
    void offer_resume(const core::DeploymentState& state);

    // The run's reports, on the UI thread.
    void on_run_started(const std::vector<core::DeploymentTask>& tasks) override;
    void on_task_started(std::size_t index, const core::DeploymentTask& task) override;
    void on_task_status_text(std::size_t index, const std::string& text) override;
    void on_skip_enabled(bool enabled) override;
    void on_task_output(std::size_t index, const std::string& elapsed, const std::optional<std::string>& tail) override;
    void on_task_finished(std::size_t index, const core::TaskResult& result) override;
    void on_progress(std::size_t finished, std::size_t total) override;
    void on_run_finished(const core::RunSummary& summary) override;
    void on_run_crashed(const std::string& error) override;
    void on_run_empty() override;
    void on_restore_point_failed(const std::string& reason) override;

    shell::PageHost& m_window;
    QStackedLayout* m_stack = nullptr;
    deployment::DeploymentSelection* m_selection = nullptr;
    deployment::ProgressScreen* m_progress = nullptr;
    QPointer<material::PageDialog> m_confirm_dialog;
    QPointer<material::PageDialog> m_end_dialog;
    QPointer<material::PageDialog> m_resume_dialog;
    std::set<std::string> m_unfinished_ids;
    // A start waits for the configuration from the store queue.
    bool m_start_pending = false;
    // The resume record is being read on the store queue.
    bool m_resume_check_pending = false;
    // "Restart as Administrator" waits for its state write and the prompt.
    bool m_restart_pending = false;
    // A task of the run shown has failed: the taskbar button turns red.
    bool m_task_failed = false;
    std::string m_offer_started_at;
    // The observer is declared first so that it outlives the run's thread.
    std::unique_ptr<deployment::QueuedObserver> m_observer;
    std::unique_ptr<core::DeploymentRun> m_run;
};

}  // namespace voradoriva::ui::pages
