/*
 * Draws the check box used for long selection lists and builds two plain layout helpers, a
 * one-pixel divider and a vertical scroll area. The box paints itself completely, so its size
 * hint, its paint code and its clickable area must agree on the same 26-pixel square plus optional
 * text. Hover and focus are read at paint time, which is why hover events have to trigger a
 * repaint.
 */
#include "deployment_widgets.h"

#include "ui/material/palette.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace voradoriva::ui::pages::deployment {

namespace {

constexpr int kBoxArea = 26;  // the box with room for its hover halo
constexpr int kGap = 6;

}  // namespace

MaterialCheckBox::MaterialCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

// With no text the hint is 26 by 26. Text adds the gap and its advance width, and the height grows
// only when the font height plus 4 exceeds 26.
QSize MaterialCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    const int text_width = text().isEmpty() ? 0 : kGap + fm.horizontalAdvance(text());
    return {kBoxArea + text_width, qMax(kBoxArea, fm.height() + 4)};
}

void MaterialCheckBox::paintEvent(QPaintEvent*)
{
    using namespace material;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    // Centres the square vertically: in a row 40 high it starts at y = 7.
    const QRectF area(0, (height() - kBoxArea) / 2.0, kBoxArea, kBoxArea);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(with_opacity(Qt::white, hasFocus() ? 0.12 : 0.08));
        p.drawEllipse(area);
    }
    const QRectF box = area.adjusted(4, 4, -4, -4);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(primary());
        p.drawRoundedRect(box, 2.5, 2.5);
        QPen tick(background(), 2.2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        const QPointF o = box.topLeft();
        // The tick is laid out on an 18-unit grid. The box is 26 - 4 - 4 = 18 wide, so the scale
        // is 1 until kBoxArea changes.
        const qreal s = box.width() / 18.0;
        p.drawPolyline(
            QPolygonF({o + QPointF(4 * s, 9.5 * s), o + QPointF(7.5 * s, 13 * s), o + QPointF(14 * s, 5.5 * s)}));
    } else {
        p.setPen(QPen(grey(400), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-pixel pen straddles its path, so the outline moves in by 1 to keep the same outer
        // edge as the filled box.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    if (!text().isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(kBoxArea + kGap, 0, width() - kBoxArea - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
    }
}

bool MaterialCheckBox::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QCheckBox::event(e);
}

QFrame* make_divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    // Without this the Window colour set below would not be painted.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, material::grey(800));
    line->setPalette(p);
    return line;
}

QScrollArea* make_vertical_scroll(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

}  // namespace voradoriva::ui::pages::deployment
