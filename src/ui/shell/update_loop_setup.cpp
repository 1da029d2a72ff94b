#include "update_loop_setup.h"

#include "core/logging.h"
#include "core/update_loop.h"
#include "main_window.h"
#include "ui/material/widgets.h"
#include "ui/worker.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace voradoriva::ui::shell {

namespace {

struct SetupOutcome {
    std::optional<std::pair<bool, std::string>> result;
    std::string unexpected;  // why there is no result
};

SetupOutcome run_setup(const std::function<std::pair<bool, std::string>()>& setup)
{
    SetupOutcome outcome;
    try {
        outcome.result = setup();
    } catch (const std::exception& e) {
        outcome.unexpected = e.what();
    } catch (...) {
        outcome.unexpected = "unknown error";
    }
    return outcome;
}

}  // namespace

bool start_update_loop_setup(MainWindow& window, std::function<void(bool)> finished, UpdateLoopSetup setup)
{
    if (window.state().update_loop_setup_running)
        return false;
    window.state().update_loop_setup_running = true;
    if (!setup)
        setup = [] { return core::run_update_loop_setup(); };
    run_async(
        WorkKind::probe, &window, [setup] { return run_setup(setup); },
        [window = &window, finished = std::move(finished)](const SetupOutcome& outcome) {
            window->state().update_loop_setup_running = false;
            const bool success = outcome.result && outcome.result->first;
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
