#pragma once

#include "core/deployment_run.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace voradoriva::ui::pages::deployment {

// Hands every report of the engine thread to `target` on the UI thread, in
// order. Reports that arrive after deactivate() are dropped, so a finished
// run can never write into the screen of the next one.
class QueuedObserver : public core::DeploymentObserver {
public:
    // Called on the engine thread before a report is queued; tests use it to
    // make the run's loop fail. It may throw.
    using EngineHook = std::function<void(const std::string& event, std::size_t index)>;

    QueuedObserver(QObject* context, core::DeploymentObserver& target, EngineHook hook = {});
    void deactivate() { *m_active = false; }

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

private:
    // `report` runs on the UI thread with the target.
    void post(const char* event, std::size_t index, std::function<void(core::DeploymentObserver&)> report);

    QObject* m_context;
    core::DeploymentObserver& m_target;
    EngineHook m_hook;
    // Read and written on the UI thread only.
    std::shared_ptr<bool> m_active = std::make_shared<bool>(true);
};

}  // namespace voradoriva::ui::pages::deployment
