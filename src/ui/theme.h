#pragma once

class QApplication;

namespace voradoriva::ui {

// Dark theme through the palette; no global style sheet (repaint cost).
void apply_dark_theme(QApplication& app);

}  // namespace voradoriva::ui
