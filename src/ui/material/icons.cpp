#include "icons.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <QPainter>
#include <QPixmap>

namespace voradoriva::ui::material {

namespace {

struct Entry {
    const char* name;
    char32_t code;
};

const Entry kCodepoints[] = {
#include "icon_codepoints.inc"
};

// The table is sorted by name: a binary search needs no start-up work.
const Entry* find_entry(const QString& name)
{
    const QByteArray key = name.toLatin1();
    auto begin = std::begin(kCodepoints);
    auto end = std::end(kCodepoints);
    auto it = std::lower_bound(begin, end, key, [](const Entry& e, const QByteArray& k) {
        return std::strcmp(e.name, k.constData()) < 0;
    });
    return it != end && key == it->name ? it : nullptr;
}

QString g_icon_family;
QString g_text_family;

}  // namespace

void load_fonts()
{
    int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    if (id >= 0)
        g_icon_family = QFontDatabase::applicationFontFamilies(id).value(0);
    for (const char* f : {":/fonts/Roboto-Regular.ttf", ":/fonts/Roboto-Medium.ttf", ":/fonts/Roboto-Bold.ttf"}) {
        int tid = QFontDatabase::addApplicationFont(QString::fromLatin1(f));
        if (tid >= 0 && g_text_family.isEmpty())
            g_text_family = QFontDatabase::applicationFontFamilies(tid).value(0);
    }
}

QString text_font_family() { return g_text_family.isEmpty() ? QStringLiteral("Roboto") : g_text_family; }

bool icon_exists(const QString& name) { return find_entry(name) != nullptr; }

QString icon_glyph(const QString& name)
{
    const Entry* e = find_entry(name);
    if (!e)
        return {};
    char32_t cp = e->code;
    return QString::fromUcs4(&cp, 1);
}

QFont icon_font(int pixel_size)
{
    QFont f(g_icon_family.isEmpty() ? QStringLiteral("Material Icons") : g_icon_family);
    f.setPixelSize(pixel_size);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void set_icon_label(QLabel* label, const QString& name, int size, const QColor& color)
{
    label->setFont(icon_font(size));
    label->setText(icon_glyph(name));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
}

QLabel* make_icon_label(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    set_icon_label(label, name, size, color);
    return label;
}

QIcon make_icon(const QString& name, int size, const QColor& color)
{
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(icon_font(size));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, icon_glyph(name));
    painter.end();
    return QIcon(pm);
}

}  // namespace voradoriva::ui::material
