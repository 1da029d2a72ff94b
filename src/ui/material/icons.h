#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>

namespace voradoriva::ui::material {

// Loads the embedded fonts (text and icons); call once after QApplication.
void load_fonts();
QString text_font_family();

// Icons are addressed by their Material name; mi() marks every name the code
// uses so that a test can check that each resolves to a glyph.
inline const char* mi(const char* name) { return name; }

bool icon_exists(const QString& name);
QString icon_glyph(const QString& name);   // empty for an unknown name
QFont icon_font(int pixel_size);

// A label that shows the icon.
QLabel* make_icon_label(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);
void set_icon_label(QLabel* label, const QString& name, int size, const QColor& color);
// The icon drawn into a QIcon (for buttons).
QIcon make_icon(const QString& name, int size, const QColor& color);

}  // namespace voradoriva::ui::material
