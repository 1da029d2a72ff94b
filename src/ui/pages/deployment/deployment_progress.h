#pragma once

#include "core/deployment_run.h"
#include "ui/material/widgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <vector>

namespace voradoriva::ui::pages::deployment {

// One task of a run: status icon, name, status and elapsed text and, unless
// the task is detached, an expandable panel with the tail of its output.
class TaskRow : public material::Card {
public:
    TaskRow(const core::DeploymentTask& task, QWidget* parent = nullptr);

    void setStatusText(const QString& text);
    void setElapsed(const QString& text);
    // Shows the tail unless it is what the panel already shows. While the
    // technician holds a selection in the panel the new text waits, so the
    // selection is not lost under the mouse.
    void setOutput(const std::string& tail);
    // The end look for the task's status.
    void finish(const core::TaskResult& result);
    // A queued task: "Pending", folded, until start() gives it the running look.
    void setPending();
    void start();
    bool isPending() const { return m_queued; }
    // A queued task that a cancel kept from starting.
    void setNotStarted();

    bool hasOutputPanel() const { return m_output != nullptr; }
    bool isExpanded() const { return m_panel && m_panel->isVisible(); }
    void setExpanded(bool expanded);

    QAbstractButton* header() const { return m_header; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QLabel* codeNoteLabel() const { return m_code_note; }
    QLabel* lastLineLabel() const { return m_last_line; }
    QString iconName() const { return m_icon_name; }
    QColor iconColor() const { return m_icon_color; }
    QPlainTextEdit* output() const { return m_output; }
    QString title() const { return m_title->text(); }

private:
    void setIcon(const char* name, const QColor& color);
    void setStatus(const QString& text, const QColor& color);
    void showPendingOutput();

    QAbstractButton* m_header;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_status;
    QLabel* m_elapsed;
    QLabel* m_code_note = nullptr;
    QLabel* m_last_line = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_panel = nullptr;
    QPlainTextEdit* m_output = nullptr;
    QString m_icon_name;
    QColor m_icon_color;
    std::string m_shown;
    std::optional<std::string> m_pending;
    bool m_queued = false;
};

// What the page shows while and after a run: title with Skip and Cancel,
// overall progress, and the list of task rows that follows new rows.
class ProgressScreen : public QWidget {
public:
    static constexpr int SCROLL_TO_END_MS = 200;

    ProgressScreen(std::size_t total, QWidget* parent = nullptr);

    material::SpinnerButton* skipButton() const { return m_skip; }
    material::SpinnerButton* cancelButton() const { return m_cancel; }
    QProgressBar* progressBar() const { return m_bar; }
    QLabel* progressText() const { return m_progress_text; }
    // "N succeeded, F failed, S skipped" under the bar, shown once a task has failed.
    QLabel* countsText() const { return m_counts_text; }
    QScrollArea* resultsList() const { return m_scroll; }

    // Rows for the whole queue, pending until addRow starts them.
    void addPendingRows(const std::vector<core::DeploymentTask>& tasks);
    // The task's row, started: a pending one takes the running look, otherwise a new row is added.
    TaskRow* addRow(std::size_t index, const core::DeploymentTask& task);
    // After a cancel: the rows that never started say so.
    void markNotStarted();
    TaskRow* row(std::size_t index) const;
    std::size_t rowCount() const;
    // Also scrolls the list to its end: called after each task.
    void setProgress(std::size_t finished, std::size_t total);
    // Counts the task's end for the line under the bar.
    void countResult(const std::string& status);
    // After a normal end: nothing left to skip or cancel.
    void hideControls();

private:
    void scroll_to_end();
    void animate_scroll_to(int value);
    // The end of the list, or with a queue shown, the running row's bottom.
    int follow_target() const;

    material::SpinnerButton* m_skip;
    material::SpinnerButton* m_cancel;
    QProgressBar* m_bar;
    QLabel* m_progress_text;
    QLabel* m_counts_text;
    std::size_t m_succeeded = 0;
    std::size_t m_failed = 0;
    std::size_t m_skipped = 0;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    std::vector<TaskRow*> m_rows;  // by task index; null until added
    QPropertyAnimation* m_scroll_animation;
    bool m_following = false;      // a scroll to the end is under way
    TaskRow* m_current = nullptr;  // the started row while a queue is shown
};

}  // namespace voradoriva::ui::pages::deployment
