#pragma once

class QApplication;

namespace voradoriva::ui {

// Dark theme through the palette and a style that draws the window's buttons
// (text, raised, outlined), icon buttons, scroll bars and tabs; no global
// style sheet (repaint cost).
// `regular_font_only` leaves the other text weights to material::load_fonts()
// once the first screen is on display.
void apply_dark_theme(QApplication& app, bool regular_font_only = false);

}  // namespace voradoriva::ui
