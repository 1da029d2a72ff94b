/*
 * Paints a translucent highlight for clickable areas and adds click-to-copy on top. Enter and
 * leave events only request a repaint; the paint step reads the button's own state, so no
 * highlight flag is kept. The stored value and its tooltip are set together, which keeps them in
 * step.
 */
#include "copy_area.h"

#include "ui/material/palette.h"
#include "ui/shell/page_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>

namespace voradoriva::ui::pages {

InkArea::InkArea(QWidget* parent, int radius) : QAbstractButton(parent), m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize InkArea::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }

QSize InkArea::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void InkArea::paintEvent(QPaintEvent*)
{
    if (!(underMouse() || isDown() || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Pressing wins over hover and focus: opacity is 0.16 while down, otherwise 0.08.
    p.setBrush(material::with_opacity(Qt::white, isDown() ? 0.16 : 0.08));
    p.drawRoundedRect(rect(), m_radius, m_radius);
}

void InkArea::enterEvent(QEnterEvent*) { update(); }

void InkArea::leaveEvent(QEvent*) { update(); }

CopyArea::CopyArea(shell::PageHost& window, const QString& label, const QString& value, QWidget* parent)
    : InkArea(parent)
{
    setAccessibleName(label);
    setValue(value);
    // The value is read at click time, so a later setValue changes what is copied, while the label
    // stays as constructed.
    connect(this, &QAbstractButton::clicked, this, [this, &window, label] {
        QGuiApplication::clipboard()->setText(m_value);
        window.show_snack_bar(label + QStringLiteral(" copied to clipboard"), 1500);
    });
}

void CopyArea::setValue(const QString& value)
{
    m_value = value;
    setToolTip(value + QStringLiteral("\nClick to copy"));
}

}  // namespace voradoriva::ui::pages
