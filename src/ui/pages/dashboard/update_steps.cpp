/*
 * Draws the set-up stages of the update loop from a map of outcomes. Each call to show_steps
 * throws the old rows away and builds one row per stage, choosing the marker, the text style and
 * the outcome word from the same map entry. A stage that is absent from the map counts as waiting,
 * which the helpers receive as a null pointer. The constructor installs the column layout that
 * show_steps later relies on.
 */
#include "update_steps.h"

#include "ui/material/elided_label.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <iterator>

namespace voradoriva::ui::pages {

using namespace material;
using core::StepOutcome;
using core::UpdateLoopStep;

namespace {

constexpr int kIcon = 14;

// Rows follow the order of this table, not the key order of the map passed in.
constexpr UpdateLoopStep kSteps[] = {UpdateLoopStep::loop_script, UpdateLoopStep::preparation, UpdateLoopStep::modules,
                                     UpdateLoopStep::scheduled_task, UpdateLoopStep::start};
// Stops the build when the number of stages changes but this table does not; it does not notice a
// stage listed twice.
static_assert(std::size(kSteps) == core::UPDATE_LOOP_STEP_COUNT);

QWidget* make_marker(const StepOutcome* outcome, QWidget* parent)
{
    if (outcome && *outcome == StepOutcome::running)
        return new ProgressRing(kIcon, 2, parent);
    // Null has to be handled before the lines below read through the pointer.
    if (!outcome)
        return make_icon_label(mi("radio_button_unchecked", IconStyle::Round), kIcon, grey(600), parent);
    if (*outcome == StepOutcome::done)
        return make_icon_label(mi("check_circle", IconStyle::Round), kIcon, green_accent_400(), parent);
    return make_icon_label(mi("cancel", IconStyle::Round), kIcon, red_accent_400(), parent);
}

const char* outcome_word(const StepOutcome* outcome)
{
    if (!outcome)
        return "waiting";
    switch (*outcome) {
    case StepOutcome::running: return "running";
    case StepOutcome::done: return "done";
    case StepOutcome::failed: return "failed";
    }
    // Reached only by a value outside the listed outcomes. The switch has no default, so a
    // compiler can warn when a new outcome is not handled.
    return "waiting";
}

}  // namespace

QString update_step_name(UpdateLoopStep step)
{
    switch (step) {
    case UpdateLoopStep::loop_script: return QStringLiteral("Copying the loop scripts");
    case UpdateLoopStep::preparation: return QStringLiteral("System preparation");
    case UpdateLoopStep::modules: return QStringLiteral("PowerShell modules");
    case UpdateLoopStep::scheduled_task: return QStringLiteral("Scheduled task");
    case UpdateLoopStep::start: return QStringLiteral("Starting the loop");
    }
    return {};
}

UpdateStepList::UpdateStepList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("update_steps"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
}

void UpdateStepList::show_steps(const std::map<UpdateLoopStep, StepOutcome>& steps)
{
    // The cast holds because the constructor set a QVBoxLayout; a different layout type there must
    // be changed here too.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt hands ownership to the caller, and deleting a layout item leaves its widget alive as
    // a child of this list. The widgets are therefore deleted one by one, or old rows would stay
    // on screen. The row layout is itself the item, so it goes last, once emptied.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* part = row->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        }
        delete item;
    }
    // Cleared first so that a finished stage's name does not linger. If several stages were marked
    // as running, the last one in table order would be kept.
    m_running.clear();
    for (UpdateLoopStep step : kSteps) {
        const auto it = steps.find(step);
        const StepOutcome* outcome = it == steps.end() ? nullptr : &it->second;
        const bool running = outcome && *outcome == StepOutcome::running;
        if (running)
            m_running = update_step_name(step);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QWidget* marker = make_marker(outcome, this);
        marker->setFixedSize(kIcon, kIcon);
        row->addWidget(marker);
        auto* label = new ElidedLabel(update_step_name(step), this);
        label->setObjectName(QStringLiteral("update_step"));
        label->setProperty("outcome", QString::fromLatin1(outcome_word(outcome)));
        style_text(label, 12, running ? on_surface() : grey(400), running);
        row->addWidget(label, 1);
        column->addLayout(row);
    }
    // While "Scheduled task" runs the accessible name is "Scheduled task..."; with nothing running
    // it is empty.
    setAccessibleName(m_running.isEmpty() ? QString() : m_running + QStringLiteral("..."));
}

}  // namespace voradoriva::ui::pages
