/*
 * Gives the whole application its dark look: bundled resources, fonts, style, default font and
 * palette, in that order. It works on the QApplication passed in, so that object has to exist
 * first.
 */
#include "theme.h"

#include "material/icons.h"
#include "material/palette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

// Q_INIT_RESOURCE must be used outside any namespace.
static void init_ui_resources() { Q_INIT_RESOURCE(resources); }

namespace voradoriva::ui {

void apply_dark_theme(QApplication& app, bool regular_font_only)
{
    using namespace material;
    init_ui_resources();
    load_fonts(regular_font_only);
    // Fusion draws its controls from the palette, whereas native styles may ignore parts of it.
    // The application takes ownership of the style.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(text_font_family());
    font.setPixelSize(14);
    app.setFont(font);

    QPalette p;
    p.setColor(QPalette::Window, background());
    p.setColor(QPalette::WindowText, on_surface());
    p.setColor(QPalette::Base, surface());
    p.setColor(QPalette::AlternateBase, card_background());
    p.setColor(QPalette::ToolTipBase, card_background());
    p.setColor(QPalette::ToolTipText, on_surface());
    p.setColor(QPalette::Text, on_surface());
    p.setColor(QPalette::Button, QColor(0x2A, 0x2A, 0x2E));
    p.setColor(QPalette::ButtonText, primary());
    p.setColor(QPalette::BrightText, red_accent_400());
    p.setColor(QPalette::Highlight, primary());
    p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Link, primary());
    p.setColor(QPalette::PlaceholderText, grey(600));
    // setColor without a group writes all groups, so the disabled greys must come after the
    // general colours or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, grey(700));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey(700));
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey(700));
    app.setPalette(p);
}

}  // namespace voradoriva::ui
