/*
 * Relays a deployment run's reports to another observer by way of the context object's event
 * queue. Each override packs its arguments by value into a closure and hands it to post, which
 * first calls the optional hook and then queues the closure. On delivery the closure calls the
 * same method on the target, provided the shared active flag is still set.
 */
#include "deployment_observer.h"

#include "ui/worker.h"

#include <QMetaObject>

namespace voradoriva::ui::pages::deployment {

// The target is kept by reference, not owned, so it must stay alive for as long as the active flag
// lets reports through.
QueuedObserver::QueuedObserver(QObject* context, core::DeploymentObserver& target, EngineHook hook)
    : m_context(context), m_target(target), m_hook(std::move(hook))
{
}

// The hook runs at once on the calling thread, before the report is queued. The flag is read at
// delivery and not at posting, so clearing it also silences reports already waiting. The queued
// closure does not capture this object itself.
void QueuedObserver::post(const char* event, std::size_t index, std::function<void(core::DeploymentObserver&)> report)
{
    if (m_hook)
        m_hook(event, index);
    // The context outlives the engine thread (the page waits for it), and
    // events still queued for a deleted context are dropped by Qt.
    post_to(m_context, [active = m_active, &target = m_target, report = std::move(report)] {
        if (*active)
            report(target);
    });
}

void QueuedObserver::on_run_started(const std::vector<core::DeploymentTask>& tasks)
{
    // The list is copied, as the caller's reference may no longer be valid when the closure runs.
    // The other overrides copy their arguments for the same reason.
    post("run_started", 0, [tasks](core::DeploymentObserver& o) { o.on_run_started(tasks); });
}

void QueuedObserver::on_task_started(std::size_t index, const core::DeploymentTask& task)
{
    post("task_started", index, [index, task](core::DeploymentObserver& o) { o.on_task_started(index, task); });
}

void QueuedObserver::on_task_status_text(std::size_t index, const std::string& text)
{
    post("task_status_text", index, [index, text](core::DeploymentObserver& o) { o.on_task_status_text(index, text); });
}

void QueuedObserver::on_skip_enabled(bool enabled)
{
    // Events that belong to no single task give the hook index 0, so there it does not mean the
    // first task.
    post("skip_enabled", 0, [enabled](core::DeploymentObserver& o) { o.on_skip_enabled(enabled); });
}

void QueuedObserver::on_task_output(std::size_t index, const std::string& elapsed,
                                    const std::optional<std::string>& tail)
{
    // An absent tail is copied as absent, so the target can still tell it from an empty text.
    post("task_output", index,
         [index, elapsed, tail](core::DeploymentObserver& o) { o.on_task_output(index, elapsed, tail); });
}

void QueuedObserver::on_task_finished(std::size_t index, const core::TaskResult& result)
{
    post("task_finished", index, [index, result](core::DeploymentObserver& o) { o.on_task_finished(index, result); });
}

void QueuedObserver::on_progress(std::size_t finished, std::size_t total)
{
    // Here the hook's index is the number of finished tasks, not a task's position: 2 of 5 arrives
    // as 2.
    post("progress", finished, [finished, total](core::DeploymentObserver& o) { o.on_progress(finished, total); });
}

void QueuedObserver::on_run_finished(const core::RunSummary& summary)
{
    post("run_finished", 0, [summary](core::DeploymentObserver& o) { o.on_run_finished(summary); });
}

void QueuedObserver::on_run_crashed(const std::string& error)
{
    post("run_crashed", 0, [error](core::DeploymentObserver& o) { o.on_run_crashed(error); });
}

void QueuedObserver::on_run_empty()
{
    post("run_empty", 0, [](core::DeploymentObserver& o) { o.on_run_empty(); });
}

void QueuedObserver::on_restore_point_failed(const std::string& reason)
{
    post("restore_point_failed", 0, [reason](core::DeploymentObserver& o) { o.on_restore_point_failed(reason); });
}

}  // namespace voradoriva::ui::pages::deployment
