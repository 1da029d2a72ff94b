#include "list_tile.h"

#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace voradoriva::ui::material {

ListTile::ListTile(const QString& title, const QString& subtitle, QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = make_text(title, 14, on_surface(), false, this);
    m_subtitle = make_text(subtitle, 12, grey(400), false, this);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    for (QLabel* label : {m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ListTile::setLeading(QWidget* widget)
{
    widget->setParent(this);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, widget);
}

void ListTile::setTrailing(QWidget* widget)
{
    widget->setParent(this);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    static_cast<QHBoxLayout*>(layout())->addWidget(widget);
}

void ListTile::setBackground(const QColor& color, int radius)
{
    m_background = color;
    m_radius = radius;
    update();
}

void ListTile::setDense(bool dense) { layout()->setContentsMargins(16, dense ? 4 : 8, 16, dense ? 4 : 8); }

void ListTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(rect(), m_radius, m_radius);
    if (underMouse() && isEnabled()) {
        p.setBrush(with_opacity(Qt::white, 0.06));
        p.drawRoundedRect(rect(), m_radius, m_radius);
    }
    if (hasFocus()) {
        p.setBrush(with_opacity(primary(), 0.12));
        p.drawRoundedRect(rect(), m_radius, m_radius);
    }
}

void ListTile::enterEvent(QEnterEvent*) { update(); }

void ListTile::leaveEvent(QEvent*) { update(); }

}  // namespace voradoriva::ui::material
