#pragma once

#include "ui/material/window_dialog.h"

#include <QPushButton>
#include <QString>

namespace voradoriva::ui::shell {

struct AppState;

// "<work> is still running. Quit anyway?": "No" (the default) and "Quit".
class QuitQuestionDialog : public material::WindowDialog {
public:
    QuitQuestionDialog(QWidget* parent, const QString& running);
    QPushButton* noButton() const { return m_no; }
    QPushButton* quitButton() const { return m_quit; }

private:
    QPushButton* m_no;
    QPushButton* m_quit;
};

// The work a quit would cut short, as the question names it ("The
// deployment"); empty when nothing runs.
QString work_cut_short_by_quit(const AppState& state);

}  // namespace voradoriva::ui::shell
