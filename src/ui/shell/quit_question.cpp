/*
 * Builds the modal quit question and finds the name of the work to put in it.
 * work_cut_short_by_quit turns the shared state into one phrase, which the dialog sets before "is
 * still running"; the answer comes back as the dialog's accept or reject.
 */
#include "quit_question.h"

#include "main_window.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace voradoriva::ui::shell {

using namespace material;

QuitQuestionDialog::QuitQuestionDialog(QWidget* parent, const QString& running) : material::WindowDialog(parent)
{
    setWindowTitle(QStringLiteral("Quit"));
    setModal(true);
    lay_out_frame(QString());
    auto* text = make_text(running + QStringLiteral(" is still running. Quit anyway?"), 14, on_surface(), false, this);
    text->setWordWrap(true);
    text->setFixedWidth(320);
    frameContent()->addWidget(text);
    // The safe answer first; it has the focus, so Enter keeps the program.
    m_no = add_frame_action(QStringLiteral("No"), ButtonKind::Text);
    m_quit = add_frame_action(QStringLiteral("Quit"), ButtonKind::Text);
    m_no->setDefault(true);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::accept);
}

QString work_cut_short_by_quit(const AppState& state)
{
    // One name is enough for the question, so the first match wins: deployment, then downloads,
    // then other work.
    if (state.deployment_running)
        return QStringLiteral("The deployment");
    if (!state.downloads_busy.empty())
        return QStringLiteral("A download");
    // The multiset is sorted by name, so this is the first alphabetically, not the oldest: "The
    // domain join" comes before "The update download".
    if (!state.work_running.empty())
        return *state.work_running.begin();
    return {};
}

}  // namespace voradoriva::ui::shell
