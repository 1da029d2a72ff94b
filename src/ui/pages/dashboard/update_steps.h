#pragma once

#include "core/update_loop.h"

#include <QString>
#include <QWidget>

#include <map>

namespace voradoriva::ui::pages {

// The stage's name as the Windows Updates card shows it.
QString update_step_name(core::UpdateLoopStep step);

// The stages of the Windows Update loop set-up, one row each: waiting,
// running (a turning ring), done or failed.
class UpdateStepList : public QWidget {
public:
    explicit UpdateStepList(QWidget* parent = nullptr);

    void show_steps(const std::map<core::UpdateLoopStep, core::StepOutcome>& steps);
    // The stage that runs now, if one does (for tests and the accessible name).
    QString running_step() const { return m_running; }

private:
    QString m_running;
};

}  // namespace voradoriva::ui::pages
