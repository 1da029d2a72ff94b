#pragma once

#include "ui/material/page_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace voradoriva::ui::pages::deployment {

// "{p} program(s) and {t} tweak(s) selected." and the line under it.
QString selection_text(int programs, int tweaks);

// "Start Deployment?": the warnings, if any, then the selection text. With
// `on_restart`, "Restart as Administrator" stands before the confirmation.
material::PageDialog* build_start_dialog(QWidget* window, const std::vector<std::string>& warnings, int programs,
                                         int tweaks, std::function<void()> on_confirm,
                                         std::function<void()> on_restart = {});
// The end of a run; `on_answer(true)` for "Yes, Reboot Now". `issues` (the
// failed and skipped tasks) stand under the summary; with `on_retry`, "Retry
// Failed Tasks" is offered too. With a report path, "Open Report" (object
// name "openReport") calls `open_report` with it and leaves the question open.
// After a cancel the focus is on "No, I'll do it later".
material::PageDialog* build_reboot_dialog(QWidget* window, const QString& summary, bool cancelled,
                                          std::function<void(bool)> on_answer, const QString& report_path = {},
                                          std::function<void(const QString&)> open_report = {},
                                          const QStringList& issues = {}, std::function<void()> on_retry = {});
material::PageDialog* build_crash_dialog(QWidget* window, const QString& error);
// No restore point could be made: `on_answer(true)` for "Yes"; "No", the
// default and Escape, stops the run.
material::PageDialog* build_restore_point_dialog(QWidget* window, const QString& reason,
                                                 std::function<void(bool)> on_answer);
// `on_answer(true)` for "Resume".
material::PageDialog* build_resume_dialog(QWidget* window, int done, int total, int remaining,
                                          std::function<void(bool)> on_answer);

}  // namespace voradoriva::ui::pages::deployment
