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

// "Start Deployment?": the warnings, if any, then the selection text.
material::PageDialog* build_start_dialog(QWidget* window, const std::vector<std::string>& warnings, int programs,
                                         int tweaks, std::function<void()> on_confirm);
// The end of a run; `on_answer(true)` for "Yes, Reboot Now".
material::PageDialog* build_reboot_dialog(QWidget* window, const QString& summary, bool cancelled,
                                          std::function<void(bool)> on_answer);
material::PageDialog* build_crash_dialog(QWidget* window, const QString& error);
// `on_answer(true)` for "Resume".
material::PageDialog* build_resume_dialog(QWidget* window, int done, int total, int remaining,
                                          std::function<void(bool)> on_answer);

}  // namespace voradoriva::ui::pages::deployment
