#include "update_loop_setup.h"

#include "core/logging.h"
#include "core/update_loop.h"
#include "main_window.h"
#include "ui/material/widgets.h"
#include "ui/worker.h"

#include <QApplication>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace voradoriva::ui::shell {

namespace {

// No result means that the set-up threw; a result with false means that it ran and reported a
// failure, with the message in the second value.
struct SetupOutcome {
    std::optional<std::pair<bool, std::string>> result;
    std::string unexpected;  // why there is no result
};

SetupOutcome run_setup(const UpdateLoopSetup& setup, const core::UpdateLoopReport& report)
{
    SetupOutcome outcome;
    try {
        outcome.result = setup(report);
    } catch (const std::exception& e) {
        outcome.unexpected = e.what();
    } catch (...) {
        outcome.unexpected = "unknown error";
    }
    return outcome;
}

}  // namespace

bool start_update_loop_setup(MainWindow& window, std::function<void(bool)> finished, UpdateLoopSetup setup,
                             std::function<void()> stepped)
{
    if (window.state().update_loop_setup_running)
        return false;
    window.state().update_loop_setup_running = true;
    window.state().update_loop_steps.clear();
    if (!setup)
        setup = [](const core::UpdateLoopReport& report) { return core::run_update_loop_setup(report); };
    // Reports come from the worker; each is queued to the UI thread, so all
    // of them arrive before the result does.
    core::UpdateLoopReport report = [window = QPointer<MainWindow>(&window), stepped = std::move(stepped)](
                                        core::UpdateLoopStep step, core::StepOutcome outcome) {
        post_to(qApp, [window, stepped, step, outcome] {
            if (!window)
                return;
            window->state().update_loop_steps[step] = outcome;
            if (stepped)
                stepped();
        });
    };
    run_async(
        WorkKind::probe, &window, [setup, report] { return run_setup(setup, report); },
        [window = &window, finished = std::move(finished)](const SetupOutcome& outcome) {
            window->state().update_loop_setup_running = false;
            const bool success = outcome.result && outcome.result->first;
            // A set-up that ended without reporting its stage's end stopped there.
            for (auto& [step, reached] : window->state().update_loop_steps)
                if (reached == core::StepOutcome::running)
                    reached = core::StepOutcome::failed;
            if (!outcome.result)
                core::log_error("Error starting update loop: " + outcome.unexpected);
            else if (!success && window->snackBar())
                window->snackBar()->showMessage(QStringLiteral("Error: ") +
                                                QString::fromStdString(outcome.result->second));
            if (finished)
                finished(success);
            if (success)
                window->close();
        });
    return true;
}

}  // namespace voradoriva::ui::shell
