#include "flow_layout.h"

#include <QWidget>

namespace voradoriva::ui::material {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The width must fit the widest visible item, since a line can shrink to one item; the height
    // for a real width comes from heightForWidth.
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const bool centred = alignment() & Qt::AlignHCenter;
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    bool any = false;
    QList<QPair<QLayoutItem*, QSize>> line;
    // A line is placed once it is complete, so that it can be centred.
    auto place_line = [&] {
        const int used = x - m_spacing - area.x();
        const int shift = centred ? qMax(0, (area.width() - used) / 2) : 0;
        int left = area.x() + shift;
        for (const auto& [item, hint] : line) {
            QRect cell(QPoint(left, y), hint);
            if (m_placement == LinePlacement::fill)
                cell.setHeight(line_height);
            else if (m_placement == LinePlacement::centre)
                cell.moveTop(y + (line_height - hint.height()) / 2);
            item->setGeometry(cell);
            left += hint.width() + m_spacing;
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())  // hidden widget
            continue;
        const QSize hint = item->sizeHint();
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            if (apply)
                place_line();
            x = area.x();
            y += line_height + m_spacing;
            line_height = 0;
        }
        line.append({item, hint});
        x += hint.width() + m_spacing;
        line_height = qMax(line_height, hint.height());
        any = true;
    }
    if (apply && !line.isEmpty())
        place_line();
    return any ? y + line_height - rect.y() + m.bottom() : m.top() + m.bottom();
}

}  // namespace voradoriva::ui::material
