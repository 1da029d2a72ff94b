#pragma once

#include "core/system_probes.h"
#include "ui/material/elided_label.h"

#include <QLabel>
#include <QString>

#include <utility>
#include <vector>

namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

// Icon by state ("ok", "warning", anything else an error), the bold label with
// ":", and the status text cut to the remaining width.
QWidget* create_status_row(const QString& label, const core::CheckStatus& status, QWidget* parent = nullptr);

// A small progress ring and " " + text + "...".
QWidget* create_loading_row(const QString& text, QWidget* parent = nullptr);

// The bold label with ":" and the value; a click copies the whole value to
// the clipboard and says so in the window's snack bar.
QWidget* create_info_row(shell::PageHost& window, const QString& label, const QString& value,
                         QWidget* parent = nullptr);

// The Device Info card's (label, value) pairs in display order.
std::vector<std::pair<QString, QString>> hardware_rows(const core::HardwareInfo& hw);

}  // namespace voradoriva::ui::pages
