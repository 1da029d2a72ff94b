#pragma once

#include "window_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace voradoriva::ui::material {

// A modal dialog of the window with a title, a content column and a row of
// actions. Each action closes the dialog and then runs its handler once.
// Escape either counts as the given action or, for a question that must be
// answered, does nothing.
class PageDialog : public WindowDialog {
public:
    PageDialog(QWidget* window, const QString& title);

    // Every text of the content, one per line (what the technician reads).
    QString text() const;
    QVBoxLayout* content() const { return m_content; }
    QLabel* addText(const QString& text, bool bold = false);
    // A row of an icon and a wrapping text.
    QLabel* addIconText(const char* icon, const QColor& color, const QString& text);

    QPushButton* addAction(const QString& text, bool raised, std::function<void()> handler);
    QPushButton* action(const QString& text) const;
    // The action that Escape triggers; none (the default) ignores Escape.
    void setEscapeAction(QPushButton* action) { m_escape = action; }
    // Opens window-modal and gives the focus to `focus`.
    void openWithFocus(QPushButton* focus);

protected:
    void reject() override;

private:
    void answer(const std::function<void()>& handler);

    QVBoxLayout* m_content;
    std::vector<QLabel*> m_texts;
    std::vector<QPushButton*> m_action_buttons;
    QPushButton* m_escape = nullptr;
    bool m_answered = false;
};

}  // namespace voradoriva::ui::material
