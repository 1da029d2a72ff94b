#include "status_footer.h"

#include "platform/environment.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QPainter>

namespace voradoriva::ui::shell {

using namespace material;

namespace {

// Material orange (500), the colour of a customer still to be assigned.
QColor orange() { return QColor(0xFF, 0x98, 0x00); }

QLabel* separator(QWidget* parent) { return make_text(QStringLiteral("  |  "), 14, grey(700), false, parent); }

QString env_or_unknown(const char* name)
{
    auto value = platform::get_env(name);
    return value ? QString::fromStdString(*value) : QStringLiteral("Unknown");
}

QString padded_customer_id(const std::string& id)
{
    return QString::fromStdString(id).rightJustified(5, QLatin1Char('0'));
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
QSize FooterButton::minimumSizeHint() const { return sizeHint(); }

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

QString customer_label(const core::ConfigRecord& config)
{
    const std::string id = core::config_text(config, "customer_id");
    const std::string name = core::config_text(config, "customer_name");
    if (id.empty())
        return QStringLiteral("Assign Customer");
    if (name.empty())
        return QStringLiteral("Customer: ") + padded_customer_id(id);
    return QString::fromStdString(name) + QStringLiteral(" (") + padded_customer_id(id) + QStringLiteral(")");
}

QColor customer_color(const core::ConfigRecord& config)
{
    return core::config_text(config, "customer_id").empty() ? orange() : QColor(Qt::white);
}

StatusFooter::StatusFooter(const core::ConfigRecord& config, const QString& version, QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    setPalette(p);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(10, 10, 10, 10);
    m_row->setSpacing(10);
    m_row->addStretch();

    // Every item but the last is followed by a separator.
    auto add = [this](QWidget* item) {
        m_row->addWidget(item);
        m_row->addWidget(separator(this));
    };
    // Host and user: read once, now.
    auto add_environment = [&](const char* icon, const QString& prefix, const char* variable) {
        m_row->addWidget(make_icon_label(icon, 16, grey(400), this));
        QLabel* text = make_text(prefix + env_or_unknown(variable), 14, grey(400), false, this);
        add(text);
        return text;
    };

    m_customer = new FooterButton(mi("business", IconStyle::Filled), 16, customer_label(config),
                                  customer_color(config), this);
    add(m_customer);
    m_host = add_environment(mi("computer"), QStringLiteral("Host: "), "COMPUTERNAME");
    const std::string type = core::config_text(config, "computer_type");
    m_type = new FooterButton(mi("devices_other", IconStyle::Filled), 16,
                              QStringLiteral("Type: ") +
                                  (type.empty() ? QStringLiteral("loading...") : QString::fromStdString(type)),
                              Qt::white, this);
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
    m_row->addWidget(m_about);
    m_row->addStretch();
}

void StatusFooter::replaceSlot(QWidget*& slot, QWidget* widget)
{
    if (!widget || widget == slot)
        return;
    widget->setParent(this);
    m_row->replaceWidget(slot, widget);
    slot->hide();
    slot->deleteLater();
    slot = widget;
    widget->show();
}

void StatusFooter::setCustomerWidget(QWidget* widget) { replaceSlot(m_customer, widget); }
void StatusFooter::setTypeWidget(QWidget* widget) { replaceSlot(m_type, widget); }

}  // namespace voradoriva::ui::shell
