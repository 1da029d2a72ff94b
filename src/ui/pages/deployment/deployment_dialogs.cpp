/*
 * Builds the dialogs that surround a deployment run: start, reboot, missing restore point, crash
 * and resume. Each function creates a PageDialog, fills in its text, adds the buttons with the
 * caller's callbacks, then opens it with the focus on a chosen button and returns it. The outcome
 * reaches the caller through the callbacks and not through the return value. Optional buttons
 * depend on whether their callback was supplied.
 */
#include "deployment_dialogs.h"

#include "deployment_widgets.h"

#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QFrame>
#include <QHBoxLayout>

namespace voradoriva::ui::pages::deployment {

using namespace material;

QString selection_text(int programs, int tweaks)
{
    // Tweaks alone install nothing; the framing scripts run either way.
    const QString effect = programs > 0
                               ? QStringLiteral("This will install software and run scripts on this machine now.")
                               : QStringLiteral("This will run scripts on this machine now.");
    // For 0 programs and 3 tweaks the first line reads "0 program(s) and 3 tweak(s) selected." and
    // the second mentions scripts only.
    return QStringLiteral("%1 program(s) and %2 tweak(s) selected.\n").arg(programs).arg(tweaks) + effect;
}

PageDialog* build_start_dialog(QWidget* window, const std::vector<std::string>& warnings, int programs, int tweaks,
                               std::function<void()> on_confirm, std::function<void()> on_restart)
{
    auto* dialog = new PageDialog(window, QStringLiteral("Start Deployment?"));
    // Warnings do not block the start: they are listed above a divider, and the confirming button
    // then reads "Start Anyway" in place of "Start".
    if (!warnings.empty()) {
        dialog->content()->setSpacing(6);
        dialog->addText(QStringLiteral("The following issues were found:"), true);
        for (const std::string& warning : warnings)
            dialog->addIconText(mi("warning"), amber_400(), QString::fromStdString(warning));
        dialog->content()->addWidget(make_divider(Qt::Horizontal, dialog));
    }
    dialog->addText(selection_text(programs, tweaks));
    QPushButton* cancel = dialog->addAction(QStringLiteral("Cancel"), false, {});
    // An empty function means that no restart is offered.
    if (on_restart)
        dialog->addAction(QStringLiteral("Restart as Administrator"), false, std::move(on_restart));
    QPushButton* confirm = dialog->addAction(
        warnings.empty() ? QStringLiteral("Start") : QStringLiteral("Start Anyway"), true, std::move(on_confirm));
    // Escape counts as Cancel, so leaving the dialog this way does not start the run, although the
    // focus is on the confirming button.
    dialog->setEscapeAction(cancel);
    dialog->openWithFocus(confirm);
    return dialog;
}

PageDialog* build_reboot_dialog(QWidget* window, const QString& summary, bool cancelled,
                                std::function<void(bool)> on_answer, const QString& report_path,
                                std::function<void(const QString&)> open_report, const QStringList& issues,
                                std::function<void()> on_retry)
{
    auto* dialog = new PageDialog(window, cancelled ? QStringLiteral("Deployment Cancelled")
                                                    : QStringLiteral("Deployment Finished"));
    // Issues are set off by a blank line, one per line: the summary "Done" with issues "A" and "B"
    // gives "Done", a blank line, "A", "B", a blank line and the question. Without issues the
    // extra block vanishes.
    const QString listed = issues.isEmpty() ? QString() : QStringLiteral("\n\n") + issues.join(QLatin1Char('\n'));
    dialog->addText(summary + listed + QStringLiteral("\n\nDo you want to reboot the system now?"));
    // Both the path and the callback are needed; with either missing the button would have nothing
    // to open.
    if (!report_path.isEmpty() && open_report) {
        // Not an answer: the dialog stays until the reboot question is answered.
        auto* report = new QPushButton(QStringLiteral("Open Report"), dialog);
        report->setObjectName(QStringLiteral("openReport"));
        report->setProperty("reportPath", report_path);
        set_button_kind(report, ButtonKind::Outlined);
        // An auto-default button can take the Enter key for itself, which here belongs to the
        // answers.
        report->setAutoDefault(false);
        // The lambda owns copies of the path and the callback because it runs after this function
        // has returned. With the dialog as context, the connection ends when the dialog is
        // destroyed.
        QObject::connect(report, &QPushButton::clicked, dialog,
                         [report_path, open_report = std::move(open_report)] { open_report(report_path); });
        dialog->content()->addWidget(report, 0, Qt::AlignLeft);
    }
    // The first button copies on_answer and the second moves it. The order matters, since a copy
    // taken after the move could be empty.
    QPushButton* yes = dialog->addAction(QStringLiteral("Yes, Reboot Now"), false, [on_answer] { on_answer(true); });
    QPushButton* later = dialog->addAction(QStringLiteral("No, I'll do it later"), false,
                                           [on_answer = std::move(on_answer)] { on_answer(false); });
    // Retrying calls its own callback and does not report an answer to the reboot question.
    if (on_retry)
        dialog->addAction(QStringLiteral("Retry Failed Tasks"), false, std::move(on_retry));
    // Only an answer ends the run's lock on the page; Escape is no answer. A
    // cancelled run is rarely one to reboot after.
    dialog->openWithFocus(cancelled ? later : yes);
    return dialog;
}

PageDialog* build_restore_point_dialog(QWidget* window, const QString& reason, std::function<void(bool)> on_answer)
{
    auto* dialog = new PageDialog(window, QStringLiteral("No Restore Point"));
    dialog->addText(QStringLiteral("The restore point could not be made:\n") + reason +
                    QStringLiteral("\n\nContinue without a restore point?"));
    // Copied here and moved on the next line, so this button has to be built first.
    QPushButton* no = dialog->addAction(QStringLiteral("No"), false, [on_answer] { on_answer(false); });
    dialog->addAction(QStringLiteral("Yes"), false, [on_answer = std::move(on_answer)] { on_answer(true); });
    dialog->setEscapeAction(no);
    // Focus and Escape both rest on "No", so carrying on without a restore point takes a
    // deliberate choice.
    dialog->openWithFocus(no);
    return dialog;
}

PageDialog* build_crash_dialog(QWidget* window, const QString& error)
{
    auto* dialog = new PageDialog(window, QStringLiteral("Deployment Interrupted"));
    dialog->addText(QStringLiteral("The deployment was interrupted by an unexpected error:\n") + error +
                    QStringLiteral("\n\nProgress has been saved. Reopen this tab to resume the remaining tasks."));
    // The callback is empty because this dialog only informs; no decision goes back to the caller.
    QPushButton* ok = dialog->addAction(QStringLiteral("OK"), false, {});
    dialog->setEscapeAction(ok);
    dialog->openWithFocus(ok);
    return dialog;
}

PageDialog* build_resume_dialog(QWidget* window, int done, int total, int remaining,
                                std::function<void(bool)> on_answer)
{
    auto* dialog = new PageDialog(window, QStringLiteral("Unfinished Deployment Found"));
    // The three numbers are shown as given: 3, 10 and 7 read "3/10 tasks completed" and "remaining
    // 7 task(s)". The remainder is not computed here, so the caller must pass counts that agree.
    dialog->addText(QStringLiteral("A previous deployment was interrupted (%1/%2 tasks completed).\n"
                                   "Resume the remaining %3 task(s)?")
                        .arg(done)
                        .arg(total)
                        .arg(remaining));
    QPushButton* resume = dialog->addAction(QStringLiteral("Resume"), false, [on_answer] { on_answer(true); });
    dialog->addAction(QStringLiteral("Discard"), false, [on_answer = std::move(on_answer)] { on_answer(false); });
    // No escape action is set, unlike in the start dialog, as neither button is a neutral way out:
    // one resumes and the other discards.
    dialog->openWithFocus(resume);
    return dialog;
}

}  // namespace voradoriva::ui::pages::deployment
