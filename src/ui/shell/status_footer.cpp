/*
 * Builds the bottom bar and the flat icon-and-label button used in it. FooterButton holds two
 * labels in a layout and leaves the text of QPushButton empty, so it has to supply its own size,
 * accessible name and painting. StatusFooter fills its row from left to right in the constructor,
 * from widgets handed in and from two environment variables. Later changes go through the buttons
 * that its accessors return.
 */
#include "status_footer.h"

#include "platform/environment.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QPainter>

namespace voradoriva::ui::shell {

using namespace material;

namespace {

QLabel* separator(QWidget* parent) { return make_text(QStringLiteral("  |  "), 14, grey(700), false, parent); }

// "Unknown" stands in only when get_env gives no value; a value that is present but empty is shown
// as it is.
QString env_or_unknown(const char* name)
{
    auto value = platform::get_env(name);
    return value ? QString::fromStdString(*value) : QStringLiteral("Unknown");
}

}  // namespace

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
    m_label = make_text(text, 14, color, false, this);
    m_row->addWidget(m_icon);
    m_row->addWidget(m_label);
    // The labels cover most of the button. Being transparent for the mouse, they leave clicks to
    // the button underneath.
    for (QWidget* w : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_label)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button's own text is empty, so assistive tools would otherwise find no name. setLabel
    // keeps the name in step.
    setAccessibleName(text);
    setMinimumHeight(32);
}

void FooterButton::setLabel(const QString& text)
{
    m_label->setText(text);
    setAccessibleName(text);
    // The size hint comes from the labels, so the surrounding layout must be told to ask for it
    // again.
    updateGeometry();
}

void FooterButton::setLabelColor(const QColor& color)
{
    m_label_color = color;
    // Repeats the 14 and false given to make_text in the constructor, so that only the colour
    // changes.
    style_text(m_label, 14, color, false);
}

void FooterButton::setIconColor(const QColor& color)
{
    m_icon_color = color;
    // The icon is made anew for each colour, which is why its reference and size are kept as
    // members.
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
// Equal to the preferred size, so a narrow window does not make the layout squeeze the label.
QSize FooterButton::minimumSizeHint() const { return sizeHint(); }

// Does not call the base class, so no native button look is drawn; the child labels paint
// themselves on top afterwards. The half-pixel inset puts the 1-pixel focus ring on whole pixels.
// A button of 100 x 32 gives a shape of 99 x 31 with radius 15.5, so its ends are half circles.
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

StatusFooter::StatusFooter(QWidget* customer, QWidget* type, const QString& version, QWidget* parent)
    : QWidget(parent), m_customer(customer), m_type(type)
{
    // A plain QWidget does not fill its background by itself; without this the Window colour set
    // below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    setPalette(p);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    // Together with the stretch after the About button this centres the items in the bar.
    row->addStretch();

    // Every item but the last is followed by a separator.
    auto add = [this, row](QWidget* item) {
        row->addWidget(item);
        row->addWidget(separator(this));
    };
    // Host and user: read once, now.
    auto add_environment = [&](const char* icon, const QString& prefix, const char* variable) {
        row->addWidget(make_icon_label(icon, 16, grey(400), this));
        QLabel* text = make_text(prefix + env_or_unknown(variable), 14, grey(400), false, this);
        add(text);
        return text;
    };

    // Adding a widget to the row makes the footer its parent, so customer and type are destroyed
    // with the footer unless they are moved elsewhere first.
    add(m_customer);
    m_host = add_environment(mi("computer"), QStringLiteral("Host: "), "COMPUTERNAME");
    add(m_type);
    m_user = add_environment(mi("person"), QStringLiteral("User: "), "USERNAME");
    // Disabled and without a click handler until an update is found.
    m_version = new FooterButton(mi("tag", IconStyle::Filled), 16, QStringLiteral("v") + version, grey(400), this);
    m_version->setHorizontalPadding(10);
    m_version->setEnabled(false);
    add(m_version);

    m_about = new QToolButton(this);
    m_about->setAutoRaise(true);
    m_about->setIcon(make_icon(mi("info_outline", IconStyle::Round), 18, grey(400)));
    m_about->setIconSize(QSize(18, 18));
    m_about->setToolTip(QStringLiteral("About Velmor Tool"));
    m_about->setAccessibleName(QStringLiteral("About Velmor Tool"));
    m_about->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_about);
    row->addStretch();
}

}  // namespace voradoriva::ui::shell
