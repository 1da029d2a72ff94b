/*
 * Turns an icon name and style into a one-character string and the font that draws it, then puts
 * the two into labels or pixmaps. Names are looked up in per-style tables built into the program,
 * which works without any font. The fonts are registered on demand once load_fonts has run, and
 * their family names are kept in globals that have no lock. Until a family is known, a fixed
 * family name stands in for it.
 */
#include "icons.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>

#include <array>
#include <span>
#include <utility>

namespace voradoriva::ui::material {

namespace {

struct Entry {
    const char* name;
    char32_t code;
};

const Entry kFilled[] = {
#include "icon_codepoints.inc"
};
const Entry kOutlined[] = {
#include "icon_codepoints_outlined.inc"
};
const Entry kRound[] = {
#include "icon_codepoints_round.inc"
};

struct StyleInfo {
    std::span<const Entry> entries;
    const char* resource;
    const char* fallback_family;
};

// The order must follow the IconStyle enumerators, because index_of uses the enumerator's value as
// the index here and in the arrays of loaded styles and families.
const std::array<StyleInfo, 3> kStyles{{
    {kFilled, ":/fonts/MaterialIcons-Regular.ttf", "Material Icons"},
    {kOutlined, ":/fonts/MaterialIconsOutlined-Regular.otf", "Material Icons Outlined"},
    {kRound, ":/fonts/MaterialIconsRound-Regular.otf", "Material Icons Round"},
}};

std::size_t index_of(IconStyle style) { return static_cast<std::size_t>(style); }

// The tables are sorted by name: a binary search needs no start-up work.
const Entry* find_entry(const QString& name, IconStyle style)
{
    const QByteArray key = name.toLatin1();
    const auto entries = kStyles[index_of(style)].entries;
    // The search relies on the tables being in strcmp byte order; an entry out of order could be
    // missed although it is present.
    auto it = std::lower_bound(entries.begin(), entries.end(), key, [](const Entry& e, const QByteArray& k) {
        return std::strcmp(e.name, k.constData()) < 0;
    });
    // lower_bound yields the first name not less than the key, which may be a different, later
    // name, so equality is checked too.
    return it != entries.end() && key == it->name ? &*it : nullptr;
}

// An empty family means that the style is not registered yet or that its registration failed.
std::array<QString, 3> g_icon_families;
QString g_text_family;

}  // namespace

namespace {

// Icon fonts are registered when a style is first drawn: each costs
// milliseconds that the first screen should not wait for.
std::array<bool, 3> g_style_loaded{};
bool g_fonts_enabled = false;

void ensure_style(std::size_t i)
{
    if (!g_fonts_enabled || g_style_loaded[i])
        return;
    // Set before the attempt, so a font that fails to register is not tried again at every draw;
    // icon_font then keeps using the fallback family.
    g_style_loaded[i] = true;
    int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kStyles[i].resource));
    if (id >= 0)
        g_icon_families[i] = QFontDatabase::applicationFontFamilies(id).value(0);
}

}  // namespace

void load_fonts(bool regular_only)
{
    g_fonts_enabled = true;
    static std::array<bool, 3> loaded{};
    const std::array<const char*, 3> files{":/fonts/Roboto-Regular.ttf", ":/fonts/Roboto-Medium.ttf",
                                           ":/fonts/Roboto-Bold.ttf"};
    for (std::size_t i = 0; i < (regular_only ? 1 : files.size()); ++i) {
        // Tests and marks in one step. After load_fonts(true), a call with false skips the regular
        // file and registers the other two.
        if (std::exchange(loaded[i], true))
            continue;
        int tid = QFontDatabase::addApplicationFont(QString::fromLatin1(files[i]));
        // The first file that registers names the text family; the later weights leave it
        // unchanged.
        if (tid >= 0 && g_text_family.isEmpty())
            g_text_family = QFontDatabase::applicationFontFamilies(tid).value(0);
    }
}

QString text_font_family() { return g_text_family.isEmpty() ? QStringLiteral("Roboto") : g_text_family; }

bool icon_exists(const QString& name, IconStyle style)
{
    const Entry* e = find_entry(name, style);
    if (!e)
        return false;
    // Trying the font first gives the family check below a settled answer: still empty means that
    // fonts are off or this one failed.
    ensure_style(index_of(style));
    if (g_icon_families[index_of(style)].isEmpty())
        return true;  // fonts not loaded (no GUI): the table is all we know
    return QFontMetrics(icon_font(24, style)).inFontUcs4(e->code);
}

QString icon_glyph(const QString& name, IconStyle style)
{
    const Entry* e = find_entry(name, style);
    if (!e)
        return {};
    // A code point above 0xFFFF becomes two QChars, so the result can have length 2 and still be
    // one glyph.
    char32_t cp = e->code;
    return QString::fromUcs4(&cp, 1);
}

QFont icon_font(int pixel_size, IconStyle style)
{
    ensure_style(index_of(style));
    const QString& family = g_icon_families[index_of(style)];
    QFont f(family.isEmpty() ? QString::fromLatin1(kStyles[index_of(style)].fallback_family) : family);
    f.setPixelSize(pixel_size);
    // Without this Qt could draw a missing glyph from another font, and icon_exists would no
    // longer test the icon font alone.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void set_icon_label(QLabel* label, const QString& name, int size, const QColor& color, IconStyle style)
{
    label->setFont(icon_font(size, style));
    label->setText(icon_glyph(name, style));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    // Inside a button a label would take the button's text role and colour.
    label->setForegroundRole(QPalette::WindowText);
    // The square equals the font's pixel size, so icons of one size line up whatever their glyph
    // widths.
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
}

void set_icon_label(QLabel* label, IconRef icon, int size, const QColor& color)
{
    set_icon_label(label, QString::fromLatin1(icon.name), size, color, icon.style);
}

QLabel* make_icon_label(const QString& name, int size, const QColor& color, QWidget* parent, IconStyle style)
{
    auto* label = new QLabel(parent);
    set_icon_label(label, name, size, color, style);
    return label;
}

QLabel* make_icon_label(IconRef icon, int size, const QColor& color, QWidget* parent)
{
    return make_icon_label(QString::fromLatin1(icon.name), size, color, parent, icon.style);
}

QIcon make_icon(const QString& name, int size, const QColor& color, IconStyle style)
{
    const qreal dpr = 2.0;
    // Drawn at twice the logical size to stay sharp on dense screens: size 18 gives a 36 by 36
    // pixel pixmap, while the painter still works in 18 by 18 coordinates.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(icon_font(size, style));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, icon_glyph(name, style));
    // Ends painting before the pixmap is shared with the QIcon.
    painter.end();
    return QIcon(pm);
}

QIcon make_icon(IconRef icon, int size, const QColor& color)
{
    return make_icon(QString::fromLatin1(icon.name), size, color, icon.style);
}

}  // namespace voradoriva::ui::material
