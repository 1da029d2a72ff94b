#pragma once

#include <QColor>

namespace voradoriva::ui::material {

// Material palette colours by name, as the pages use them.
inline QColor grey(int shade)
{
    // A shade without a case, such as 200 or a mistyped 350, gives the lightest grey, 0xEE, and no
    // error.
    switch (shade) {
    case 300: return QColor(0xE0, 0xE0, 0xE0);
    case 400: return QColor(0xBD, 0xBD, 0xBD);
    case 500: return QColor(0x9E, 0x9E, 0x9E);
    case 600: return QColor(0x75, 0x75, 0x75);
    case 700: return QColor(0x61, 0x61, 0x61);
    case 800: return QColor(0x42, 0x42, 0x42);
    case 900: return QColor(0x21, 0x21, 0x21);
    default: return QColor(0xEE, 0xEE, 0xEE);
    }
}
inline QColor red_accent_400() { return QColor(0xFF, 0x17, 0x44); }
inline QColor blue_accent_200() { return QColor(0x44, 0x8A, 0xFF); }
inline QColor green_accent_400() { return QColor(0x00, 0xE6, 0x76); }
inline QColor green_400() { return QColor(0x66, 0xBB, 0x6A); }
inline QColor amber_400() { return QColor(0xFF, 0xCA, 0x28); }
inline QColor orange_400() { return QColor(0xFF, 0xA7, 0x26); }
inline QColor blue_400() { return QColor(0x42, 0xA5, 0xF5); }
inline QColor red_800() { return QColor(0xC6, 0x28, 0x28); }
inline QColor green_700() { return QColor(0x38, 0x8E, 0x3C); }
inline QColor orange_500() { return QColor(0xFF, 0x98, 0x00); }  // "orange" without a shade

inline QColor with_opacity(QColor c, double opacity)
{
    // c is a copy, so the caller's colour keeps its alpha. Opacity runs from 0.0, invisible, to
    // 1.0, opaque, and replaces any alpha already there instead of multiplying it.
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

inline QColor background() { return QColor(0x12, 0x12, 0x12); }
inline QColor surface() { return QColor(0x1E, 0x1E, 0x1E); }
inline QColor card_background() { return QColor(0x25, 0x25, 0x25); }
inline QColor on_surface() { return QColor(0xE6, 0xE1, 0xE5); }
inline QColor primary() { return blue_accent_200(); }
// The fill of a raised button, a step above the cards it sits on.
inline QColor raised_button_fill() { return QColor(0x2C, 0x3A, 0x52); }

}  // namespace voradoriva::ui::material
