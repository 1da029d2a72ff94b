#include "quit_question.h"

#include "main_window.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace voradoriva::ui::shell {

using namespace material;

QuitQuestionDialog::QuitQuestionDialog(QWidget* parent, const QString& running) : material::WindowDialog(parent)
{
    setWindowTitle(QStringLiteral("Quit"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);
    auto* text = make_text(running + QStringLiteral(" is still running. Quit anyway?"), 14, on_surface(), false, this);
    text->setWordWrap(true);
    text->setFixedWidth(320);
    outer->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    m_quit = buttons->addButton(QStringLiteral("Quit"), QDialogButtonBox::AcceptRole);
    m_no = buttons->addButton(QStringLiteral("No"), QDialogButtonBox::RejectRole);
    for (QPushButton* button : {m_quit, m_no}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
    }
    m_no->setDefault(true);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(buttons);
}

QString work_cut_short_by_quit(const AppState& state)
{
    if (state.deployment_running)
        return QStringLiteral("The deployment");
    if (!state.downloads_busy.empty())
        return QStringLiteral("A download");
    if (!state.work_running.empty())
        return *state.work_running.begin();
    return {};
}

}  // namespace voradoriva::ui::shell
