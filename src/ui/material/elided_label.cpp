#include "elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace voradoriva::ui::material {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Asks for its whole text, shrinks to nothing: a centred row stays as wide
    // as its text, a full-width row cuts it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    int width = 0;
    if (m_minimum_characters > 0 && text().size() > m_minimum_characters)
        width = fontMetrics().horizontalAdvance(text().left(m_minimum_characters) + QStringLiteral("\u2026")) + 2;
    else if (m_minimum_characters > 0)
        width = sizeHint().width();
    return {width, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::setMinimumCharacters(int count)
{
    m_minimum_characters = count;
    updateGeometry();
}

// A pixel of slack: advances are fractional, and a text given exactly its
// rounded width would already be cut.
QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2, QLabel::sizeHint().height()};
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()) != text();
}

QString ElidedLabel::shownToolTip() const { return isElided() ? text() : toolTip(); }

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

}  // namespace voradoriva::ui::material
