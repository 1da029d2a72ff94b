/*
 * Shared building blocks for the user interface: widgets that paint themselves from stored values,
 * a button assembled from child widgets, a message laid over a window, and free functions that
 * build or style labels, buttons and page parts. The setters of the painted widgets store a value
 * and ask for a repaint, and paintEvent does the drawing. Text made by make_text, the page headers
 * and the spinner button goes through style_text, which fixes size, colour and plain-text format
 * in one place.
 */
#include "widgets.h"

#include "icons.h"
#include "palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace voradoriva::ui::material {

ProgressRing::ProgressRing(int diameter, int stroke, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(primary())
{
    setFixedSize(diameter, diameter);
    // A step of 8 degrees every 16 ms makes 45 steps, or about 720 ms, for a full turn.
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void ProgressRing::setColor(const QColor& c)
{
    m_color = c;
    update();
}

QSize ProgressRing::sizeHint() const { return {m_diameter, m_diameter}; }

void paint_progress_ring(QPainter& painter, const QRect& box, int stroke, int angle, const QColor& color)
{
    // Save and restore leave the caller's painter as it was, since other painting may follow on
    // it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Keeps the round stroke inside the box: a box of 16 with stroke 2 is inset by 1.5, so the arc
    // runs in a square of 13 and its outer edge stays 0.5 from the border.
    const qreal inset = stroke / 2.0 + 0.5;
    // Qt counts arcs in sixteenths of a degree, counter-clockwise. The negated start makes the
    // ring turn clockwise as the angle grows; the length is three quarters of a circle.
    painter.drawArc(QRectF(box).adjusted(inset, inset, -inset, -inset), -angle * 16, 270 * 16);
    painter.restore();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint_progress_ring(p, rect(), m_stroke, m_angle, m_color);
}

// The timer runs only between show and hide, so a hidden ring costs no wake-ups. The angle is
// kept, and the ring goes on from where it stopped.
void ProgressRing::showEvent(QShowEvent*) { m_timer.start(); }
void ProgressRing::hideEvent(QHideEvent*) { m_timer.stop(); }

namespace {

constexpr const char* kButtonKindProperty = "buttonKind";

}  // namespace

void set_button_kind(QPushButton* button, ButtonKind kind)
{
    // Kept as a dynamic property, so an ordinary QPushButton can carry its kind without a
    // subclass; button_kind reads it back.
    button->setProperty(kButtonKindProperty, static_cast<int>(kind));
    button->setFlat(kind == ButtonKind::Text);
    button->setCursor(Qt::PointingHandCursor);
    button->update();
}

ButtonKind button_kind(const QPushButton* button)
{
    const QVariant kind = button->property(kButtonKindProperty);
    if (kind.isValid())
        return static_cast<ButtonKind>(kind.toInt());
    return button->isFlat() ? ButtonKind::Text : ButtonKind::Raised;
}

QPushButton* make_button(const QString& text, ButtonKind kind, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    set_button_kind(button, kind);
    button->setMinimumHeight(36);
    return button;
}

// Ring, icon and text are children in a row, and the button's own text stays empty. That is why
// the accessible name is set by hand here and in setLabel.
SpinnerButton::SpinnerButton(const QString& icon_name, const QString& text, QWidget* parent)
    : QPushButton(parent), m_icon_name(icon_name)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addStretch();
    m_ring = new ProgressRing(16, 2, this);
    m_ring->hide();
    row->addWidget(m_ring);
    m_icon = make_icon_label(icon_name, 18, primary(), this, m_icon_style);
    m_icon->setVisible(!icon_name.isEmpty());
    row->addWidget(m_icon);
    m_label = new QLabel(text, this);
    style_text(m_label, 14, primary(), false);
    row->addWidget(m_label);
    row->addStretch();
    setAccessibleName(text);
    setMinimumHeight(40);
    // Mouse events over the icon and the text go to the button beneath them.
    for (auto* w : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_label)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The other constructor first builds the row with an empty name, which leaves the icon hidden;
// name and style are then set and the icon is drawn again and shown.
SpinnerButton::SpinnerButton(IconRef icon, const QString& text, QWidget* parent)
    : SpinnerButton(QString(), text, parent)
{
    m_icon_name = QString::fromLatin1(icon.name);
    m_icon_style = icon.style;
    set_icon_label(m_icon, m_icon_name, 18, primary(), m_icon_style);
    m_icon->setVisible(true);
}

void SpinnerButton::setBusy(bool busy)
{
    m_busy = busy;
    m_ring->setVisible(busy);
    // A button made without an icon must not get an empty gap when it stops being busy.
    m_icon->setVisible(!busy && !m_icon_name.isEmpty());
    // Leaving the busy state enables the button whatever it was before, so a caller that wants it
    // disabled must do that afterwards.
    setEnabled(!busy);
}

void SpinnerButton::setLabel(const QString& text)
{
    m_label->setText(text);
    setAccessibleName(text);
}

QString SpinnerButton::label() const { return m_label->text(); }

void SpinnerButton::setIconColor(const QColor& c)
{
    set_icon_label(m_icon, m_icon_name, 18, c, m_icon_style);
    style_text(m_label, 14, c, false);
}

Card::Card(QWidget* parent) : QFrame(parent), m_background(card_background()) {}

void Card::setColors(const QColor& background, const QColor& border, int border_width)
{
    m_background = background;
    m_border = border;
    m_border_width = border_width;
    update();
}

void Card::setRadius(int r)
{
    m_radius = r;
    update();
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = m_border_width / 2.0;
    QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setBrush(m_background);
    // A QPen of width 0 would still draw a one-pixel line, so a card without a border needs no pen
    // at all.
    if (m_border_width > 0)
        p.setPen(QPen(m_border, m_border_width));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, m_radius, m_radius);
}

SnackBar::SnackBar(QWidget* window) : QLabel(window)
{
    setTextFormat(Qt::PlainText);  // messages may quote outside text
    setWordWrap(true);
    setContentsMargins(16, 12, 16, 12);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::WindowText, on_surface());
    setPalette(p);
    hide();
    // Starting a running timer again restarts it, so a second message gets its full time.
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
}

void SnackBar::showMessage(const QString& text, int msec)
{
    setText(text);
    // Placed after the text is set, because the height depends on it, and before showing, because
    // eventFilter follows resizes only while the message is visible.
    place();
    show();
    raise();
    m_hide.start(msec);
}

bool SnackBar::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize && isVisible())
        place();
    return false;
}

void SnackBar::place()
{
    QWidget* w = parentWidget();
    // A window 800 wide gives 560 at x = 120, one 500 wide gives 460 at x = 20. The width is fixed
    // before adjustSize(), as the height of wrapped text follows from it.
    int width = qMin(560, w->width() - 40);
    setFixedWidth(width);
    adjustSize();
    move((w->width() - width) / 2, w->height() - height() - 24);
}

void style_text(QLabel* label, int pixel_size, const QColor& color, bool bold)
{
    QFont f = label->font();
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    // Inside a button a label would take the button's text role and colour.
    label->setForegroundRole(QPalette::WindowText);
    // Labels show names from the file server and Hudu: never as markup.
    label->setTextFormat(Qt::PlainText);
}

QString escape_mnemonic(const QString& text)
{
    QString escaped = text;
    // "R&D" becomes "R&&D". Apply it once only: a second call would double the signs again.
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QWidget* make_scroll_content(QWidget* page)
{
    // The page must not have a layout yet, since a widget takes only one.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    return content;
}

QLabel* make_text(const QString& text, int pixel_size, const QColor& color, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    style_text(label, pixel_size, color, bold);
    return label;
}

namespace {

QWidget* page_header(QLabel* icon, const QString& title, QWidget* header)
{
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(icon);
    row->addWidget(make_text(title, 24, on_surface(), true, header));
    row->addStretch();
    return header;
}

}  // namespace

QWidget* make_page_header(const QString& icon_name, const QString& title, QWidget* parent)
{
    // The header is made before the icon because it is the icon's parent.
    auto* header = new QWidget(parent);
    return page_header(make_icon_label(icon_name, 28, grey(400), header), title, header);
}

QWidget* make_page_header(IconRef icon, const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    return page_header(make_icon_label(icon, 28, grey(400), header), title, header);
}

}  // namespace voradoriva::ui::material
