#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>

namespace voradoriva::ui::material {

// Registers the embedded Roboto for the text (icon fonts follow when first
// drawn); after QApplication. A second call registers only what is missing. `regular_only` leaves the medium and bold
// weights for later (the first screen shows regular text only).
void load_fonts(bool regular_only = false);
QString text_font_family();

// The three icon fonts: filled (the default), outlined, and round.
enum class IconStyle { Filled, Outlined, Round };

// An icon name together with the style it is drawn in.
struct IconRef {
    const char* name;
    IconStyle style = IconStyle::Filled;
};

// Icons are addressed by their Material name; mi() marks every name the code
// uses so that a test can check that each resolves to a glyph in its style.
inline const char* mi(const char* name) { return name; }
constexpr IconRef mi(const char* name, IconStyle style) { return {name, style}; }

// True when the style's table knows the name and, once the fonts are loaded,
// the font really holds the glyph.
bool icon_exists(const QString& name, IconStyle style = IconStyle::Filled);
QString icon_glyph(const QString& name, IconStyle style = IconStyle::Filled);  // empty for an unknown name
QFont icon_font(int pixel_size, IconStyle style = IconStyle::Filled);

// A label that shows the icon.
QLabel* make_icon_label(const QString& name, int size, const QColor& color, QWidget* parent = nullptr,
                        IconStyle style = IconStyle::Filled);
QLabel* make_icon_label(IconRef icon, int size, const QColor& color, QWidget* parent = nullptr);
void set_icon_label(QLabel* label, const QString& name, int size, const QColor& color,
                    IconStyle style = IconStyle::Filled);
void set_icon_label(QLabel* label, IconRef icon, int size, const QColor& color);
// The icon drawn into a QIcon (for buttons).
QIcon make_icon(const QString& name, int size, const QColor& color, IconStyle style = IconStyle::Filled);
QIcon make_icon(IconRef icon, int size, const QColor& color);

}  // namespace voradoriva::ui::material
