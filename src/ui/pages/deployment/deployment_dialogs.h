#pragma once

#include "ui/shell/window_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace voradoriva::ui::pages::deployment {

// A modal dialog of the window with a title, a content column and a row of
// actions. Each action closes the dialog and then runs its handler once.
// Escape either counts as the given action or, for a question that must be
// answered, does nothing.
class PageDialog : public shell::WindowDialog {
public:
    PageDialog(QWidget* window, const QString& title);

    QString title() const { return m_title->text(); }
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

    QLabel* m_title;
    QVBoxLayout* m_content;
    QHBoxLayout* m_actions;
    std::vector<QLabel*> m_texts;
    std::vector<QPushButton*> m_action_buttons;
    QPushButton* m_escape = nullptr;
    bool m_answered = false;
};

// "{p} program(s) and {t} tweak(s) selected." and the line under it.
QString selection_text(int programs, int tweaks);

// "Start Deployment?": the warnings, if any, then the selection text. With
// `on_restart`, "Restart as Administrator" stands before the confirmation.
PageDialog* build_start_dialog(QWidget* window, const std::vector<std::string>& warnings, int programs, int tweaks,
                               std::function<void()> on_confirm, std::function<void()> on_restart = {});
// The end of a run; `on_answer(true)` for "Yes, Reboot Now". `issues` (the
// failed and skipped tasks) stand under the summary; with `on_retry`, "Retry
// Failed Tasks" is offered too. With a report path, "Open Report" (object
// name "openReport") calls `open_report` with it and leaves the question open.
// After a cancel the focus is on "No, I'll do it later".
PageDialog* build_reboot_dialog(QWidget* window, const QString& summary, bool cancelled,
                                std::function<void(bool)> on_answer, const QString& report_path = {},
                                std::function<void(const QString&)> open_report = {}, const QStringList& issues = {},
                                std::function<void()> on_retry = {});
PageDialog* build_crash_dialog(QWidget* window, const QString& error);
// No restore point could be made: `on_answer(true)` for "Yes"; "No", the
// default and Escape, stops the run.
PageDialog* build_restore_point_dialog(QWidget* window, const QString& reason, std::function<void(bool)> on_answer);
// `on_answer(true)` for "Resume".
PageDialog* build_resume_dialog(QWidget* window, int done, int total, int remaining,
                                std::function<void(bool)> on_answer);

}  // namespace voradoriva::ui::pages::deployment
