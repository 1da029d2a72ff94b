/*
 * Draws a column of destinations by hand and turns mouse and key input into a selection.
 * destinationRect holds the geometry that both painting and hit testing use, so what is drawn and
 * what reacts stay in step. Three indices carry the state: selected, hovered (-1 for none) and
 * focused for the keyboard. Clicks and Enter or Space end in choose, which selects first and then
 * calls the change handler.
 */
#include "nav_rail.h"

#include "ui/material/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace voradoriva::ui::shell {

using namespace material;

namespace {
constexpr int kMinWidth = 100;
constexpr int kItemHeight = 72;
constexpr int kIndicatorWidth = 56;
constexpr int kIndicatorHeight = 32;
constexpr int kIconSize = 24;
constexpr int kLabelPixelSize = 12;
constexpr int kLabelPadding = 12;
// -1 puts the group at the top, 1 at the bottom.
constexpr double kGroupAlignment = -0.9;
}  // namespace

NavRail::NavRail(std::vector<Destination> destinations, QWidget* parent)
    : QWidget(parent), m_destinations(std::move(destinations))
{
    // As wide as the widest label on one line, at least the minimum.
    QFont bold = font();
    // Measured in bold because paintEvent draws the selected label bold. A label of 90 px gives 90
    // + 24 = 114; one of 70 px gives 94, so the minimum of 100 holds.
    bold.setPixelSize(kLabelPixelSize);
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int width = kMinWidth;
    for (const auto& d : m_destinations)
        width = std::max(width, fm.horizontalAdvance(d.label) + 2 * kLabelPadding);
    setFixedWidth(width);
    // Without tracking, move events come only while a button is held, and hovering would not show.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Navigation"));
}

void NavRail::setSelectedIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    m_selected = index;
    // The arrow keys then start from the new selection.
    m_focused = index;
    update();
}

void NavRail::choose(int index)
{
    // Checked here too: setSelectedIndex just returns on a bad index, and the handler would still
    // be called with it.
    if (index < 0 || index >= count())
        return;
    setSelectedIndex(index);
    if (m_on_change)
        m_on_change(index);
}

QSize NavRail::sizeHint() const { return {width(), count() * kItemHeight}; }
QSize NavRail::minimumSizeHint() const { return sizeHint(); }

QRect NavRail::destinationRect(int index) const
{
    // The alignment maps from -1..1 to 0..1 of the free height, so -0.9 gives 0.05. Five
    // destinations take 360 px; a height of 770 leaves 410, and 20.5 is cut to a top of 20. In a
    // rail too short for the group it starts at 0 and runs past the bottom.
    const int group = count() * kItemHeight;
    const int free = std::max(0, height() - group);
    const int top = static_cast<int>(free * (kGroupAlignment + 1.0) / 2.0);
    return {0, top + index * kItemHeight, width(), kItemHeight};
}

int NavRail::indexAt(const QPoint& pos) const
{
    for (int i = 0; i < count(); ++i)
        if (destinationRect(i).contains(pos))
            return i;
    return -1;
}

void NavRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background());
    QFont label_font = font();
    label_font.setPixelSize(kLabelPixelSize);

    for (int i = 0; i < count(); ++i) {
        const Destination& d = m_destinations[static_cast<std::size_t>(i)];
        const bool selected = i == m_selected;
        const QRect item = destinationRect(i);
        // QRect::center() rounds down for an even width: 100 gives 49, and 49 - 28 + 1 = 22 leaves
        // 22 px on both sides.
        const QRect pill(item.center().x() - kIndicatorWidth / 2 + 1, item.top() + 6, kIndicatorWidth,
                         kIndicatorHeight);
        if (selected)
            p.setBrush(with_opacity(primary(), 0.24));
        else if (i == m_hovered)
            p.setBrush(with_opacity(on_surface(), 0.08));
        else
            p.setBrush(Qt::NoBrush);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(pill, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
        // As on the buttons: the ring shows once the keyboard has moved the focus.
        if (hasFocus() && i == m_focused && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            p.setPen(QPen(primary(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(pill).adjusted(-2.5, -2.5, 2.5, 2.5), kIndicatorHeight / 2.0 + 2,
                              kIndicatorHeight / 2.0 + 2);
        }

        const material::IconRef icon = selected ? d.selected_icon : d.icon;
        p.setFont(icon_font(kIconSize, icon.style));
        p.setPen(selected ? on_surface() : grey(400));
        p.drawText(pill, Qt::AlignCenter, icon_glyph(QString::fromLatin1(icon.name), icon.style));

        QFont f = label_font;
        f.setBold(selected);
        p.setFont(f);
        const QRect label(item.left(), pill.bottom() + 5, item.width(), item.bottom() - pill.bottom() - 5);
        p.setPen(selected ? on_surface() : grey(400));
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, d.label);
    }
}

void NavRail::mouseMoveEvent(QMouseEvent* event)
{
    const int hovered = indexAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void NavRail::mouseReleaseEvent(QMouseEvent* event)
{
    // The point of release decides: letting go outside the destinations chooses nothing.
    if (event->button() != Qt::LeftButton)
        return;
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        choose(index);
}

void NavRail::leaveEvent(QEvent*)
{
    // No move event follows once the pointer is outside, so the highlight would stay.
    m_hovered = -1;
    update();
}

void NavRail::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        // Adding count() - 1 steps back without a negative operand, whose remainder would be
        // negative: from 0 of five, (0 + 4) % 5 = 4.
        m_focused = (m_focused + count() - 1) % count();
        update();
        break;
    case Qt::Key_Down:
        m_focused = (m_focused + 1) % count();
        update();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: choose(m_focused); break;
    default: QWidget::keyPressEvent(event);
    }
}

}  // namespace voradoriva::ui::shell
