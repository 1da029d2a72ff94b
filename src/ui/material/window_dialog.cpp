#include "window_dialog.h"

#include "ui/material/palette.h"

#include <QPainter>

namespace voradoriva::ui::material {

WindowDialog::WindowDialog(QWidget* parent, int corner_radius)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_radius(corner_radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void WindowDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(material::grey(800), 1));
    painter.setBrush(material::card_background());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

}  // namespace voradoriva::ui::material
