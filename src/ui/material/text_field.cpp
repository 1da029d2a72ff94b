/*
 * Paints an outlined input field by hand around a frameless, transparent QLineEdit. The
 * constructor builds the child widgets, and paintEvent draws border, label and hint on the parent,
 * underneath those children. Changes of text, focus, enabled state, border or hint just ask for a
 * repaint; paintEvent and outlineColor then read the current state anew, so no resulting colour is
 * stored.
 */
#include "text_field.h"

#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace voradoriva::ui::material {

namespace {
constexpr int kLabelPixelSize = 12;
constexpr int kLabelInset = 12;
constexpr int kLabelGap = 4;

QFont label_font(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(kLabelPixelSize);
    return f;
}
}  // namespace

TextField::TextField(const QString& label, QWidget* parent) : QWidget(parent), m_label(label)
{
    // Half the label's height stays free above the box, because the label is centred on the box's
    // top line and would be cut off at the widget's edge otherwise. A height of 15 gives a margin
    // of 7.
    const int label_half = QFontMetrics(label_font(this)).height() / 2;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, label_half, 0, 0);
    column->setSpacing(4);

    m_box = new QWidget(this);
    auto* inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(14, 12, 14, 10);
    m_edit = new QLineEdit(m_box);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(p);
    m_edit->setAccessibleName(label);
    // Focus goes to the inner edit, not to this widget, so eventFilter has to watch it there.
    m_edit->installEventFilter(this);
    // The hint is painted by this widget, not by the edit, so it must repaint when the text
    // becomes empty or stops being so.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { update(); });
    inner->addWidget(m_edit);
    column->addWidget(m_box);

    m_error = make_text(QString(), 12, red_accent_400(), false, this);
    m_error->setContentsMargins(kLabelInset, 0, kLabelInset, 0);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
}

void TextField::setErrorText(const QString& text)
{
    m_error->setText(text);
    // A hidden label takes no room in the layout, so the field needs less height without an error.
    m_error->setVisible(!text.isEmpty());
}

void TextField::setBorderColor(const QColor& color)
{
    m_border = color;
    update();
}

void TextField::setHint(const QString& hint)
{
    m_hint = hint;
    update();
}

void TextField::setBorderRadius(int radius)
{
    m_radius = radius;
    update();
}

void TextField::setTextSize(int pixel_size)
{
    QFont f = m_edit->font();
    f.setPixelSize(pixel_size);
    m_edit->setFont(f);
}

QRect TextField::boxRect() const { return m_box->geometry(); }

QColor TextField::outlineColor() const
{
    if (!isEnabled())
        return m_border.isValid() ? m_border : grey(800);
    if (m_border.isValid())
        return m_border;
    return m_edit->hasFocus() ? primary() : grey(600);
}

void TextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = outlineColor();
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const int width = m_border.isValid() || m_edit->hasFocus() ? 2 : 1;

    // The label sits in a gap of the top line.
    painter.setFont(label_font(this));
    const QFontMetrics fm(painter.font());
    // The label's middle on the line; half the text height in whole pixels.
    const int half_height = fm.height() / 2;
    // With a text height of 15 the box starts at 7, so box.top() is 7.5 and the label starts at
    // 7.5 - 7 = 0.5, cut to 0.
    const int label_top = static_cast<int>(box.top() - half_height);
    const QRect label_rect(kLabelInset, label_top, fm.horizontalAdvance(m_label) + 2 * kLabelGap, fm.height());
    QPainterPath clip;
    clip.addRect(rect());
    QPainterPath gap;
    gap.addRect(label_rect);
    // Keeps the outline out of the label's rectangle. Clipping has to be off again before the
    // label is drawn, as the label lies in the very part cut away.
    painter.setClipPath(clip.subtracted(gap));
    QPainterPath outline;
    // Inset by half the pen so the stroke stays inside the box: at width 2 its middle runs 1.5
    // from the edge and it covers 0.5 to 2.5.
    outline.addRoundedRect(box.adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0), m_radius, m_radius);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.setClipping(false);

    const bool accent = m_border.isValid() || m_edit->hasFocus();
    painter.setPen(!isEnabled() ? grey(700) : accent ? color : grey(400));
    painter.drawText(label_rect, Qt::AlignCenter, m_label);

    if (!m_hint.isEmpty() && m_edit->text().isEmpty()) {
        // Where the line edit draws its text; it is transparent, so this shows.
        const QRect text_area = QRect(m_edit->mapTo(this, QPoint(0, 0)), m_edit->size()).adjusted(2, 0, -2, 0);
        painter.setFont(m_edit->font());
        painter.setPen(isEnabled() ? grey(600) : grey(800));
        painter.drawText(text_area, static_cast<int>(m_edit->alignment() | Qt::AlignVCenter), m_hint);
    }
}

bool TextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // False lets the edit handle the focus event itself as well.
    return false;
}

void TextField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

}  // namespace voradoriva::ui::material
