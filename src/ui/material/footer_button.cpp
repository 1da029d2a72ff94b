#include "footer_button.h"

#include "palette.h"
#include "widgets.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace voradoriva::ui::material {

FooterButton::FooterButton(IconRef icon, int icon_size, const QString& text, const QColor& color, QWidget* parent)
    : QPushButton(parent), m_icon_ref(icon), m_icon_size(icon_size), m_label_color(color), m_icon_color(color),
      m_hover_overlay(Qt::transparent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only, so the focus ring means the keyboard is on it.
    setFocusPolicy(Qt::TabFocus);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 0, 8, 0);
    m_row->setSpacing(5);
    m_icon = make_icon_label(icon, icon_size, color, this);
    m_label = new ElidedLabel(text, this);
    style_text(m_label, 14, color, false);
    m_label->setMinimumCharacters(12);
    m_row->addWidget(m_icon);
    m_row->addWidget(m_label);
    for (QWidget* w : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_label)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    setMinimumHeight(32);
}

void FooterButton::setLabel(const QString& text)
{
    m_label->setText(text);
    setAccessibleName(text);
    updateGeometry();
}

void FooterButton::setLabelColor(const QColor& color)
{
    m_label_color = color;
    style_text(m_label, 14, color, false);
}

void FooterButton::setIconColor(const QColor& color)
{
    m_icon_color = color;
    set_icon_label(m_icon, m_icon_ref, m_icon_size, color);
}

void FooterButton::setContentColor(const QColor& color)
{
    setLabelColor(color);
    setIconColor(color);
}

void FooterButton::setHoverOverlay(const QColor& color)
{
    m_hover_overlay = color;
    update();
}

void FooterButton::setHorizontalPadding(int padding) { m_row->setContentsMargins(padding, 0, padding, 0); }

// The content is a layout of labels, which QPushButton does not measure.
QSize FooterButton::sizeHint() const { return m_row->sizeHint().expandedTo(QSize(0, minimumHeight())); }
// A narrow window cuts the label, never the icon.
QSize FooterButton::minimumSizeHint() const
{
    const QMargins m = m_row->contentsMargins();
    return {m.left() + m_icon->sizeHint().width() + m_row->spacing() + m_label->minimumSizeHint().width() + m.right(),
            sizeHint().height()};
}

QString FooterButton::shownToolTip() const
{
    if (!m_label->isElided())
        return toolTip();
    return toolTip().isEmpty() ? label() : label() + QLatin1Char('\n') + toolTip();
}

bool FooterButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_label->isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shownToolTip(), this);
        return true;
    }
    return QPushButton::event(event);
}

void FooterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled() && underMouse() && m_hover_overlay.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_hover_overlay);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    if (hasFocus()) {
        p.setPen(QPen(primary(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
}

}  // namespace voradoriva::ui::material
