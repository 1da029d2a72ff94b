#include "status_footer.h"

#include "platform/environment.h"
#include "ui/material/elided_label.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/pages/copy_area.h"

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

StatusFooter::StatusFooter(PageHost& window, QWidget* customer, QWidget* type, const QString& version, QWidget* parent)
    : QWidget(parent), m_customer(customer), m_type(type)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    setPalette(p);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addStretch();

    // Every item but the last is followed by a separator.
    auto add = [this, row](QWidget* item) {
        row->addWidget(item);
        row->addWidget(separator(this));
    };
    // Host and user: read once, now.
    auto environment_text = [this](const QString& prefix, const QString& value) {
        auto* text = new ElidedLabel(prefix + value, this);
        style_text(text, 14, grey(400), false);
        text->setMinimumCharacters(12);
        return text;
    };
    auto add_environment = [&](const char* icon, const QString& prefix, const char* variable) {
        row->addWidget(make_icon_label(icon, 16, grey(400), this));
        auto* text = environment_text(prefix, env_or_unknown(variable));
        add(text);
        return text;
    };

    // The customer number and the host name are copied with a click.
    row->addWidget(m_customer);
    m_customer_copy = new pages::CopyArea(window, QStringLiteral("Customer number"), QString(), this);
    m_customer_copy->setObjectName(QStringLiteral("customer_copy"));
    m_customer_copy->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* copy_row = new QHBoxLayout(m_customer_copy);
    copy_row->setContentsMargins(3, 3, 3, 3);
    auto* copy_icon = make_icon_label(mi("content_copy"), 14, grey(400), m_customer_copy);
    copy_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    copy_row->addWidget(copy_icon);
    m_customer_copy->hide();
    add(m_customer_copy);

    const QString host = env_or_unknown("COMPUTERNAME");
    m_host_copy = new pages::CopyArea(window, QStringLiteral("Host name"), host, this);
    m_host_copy->setObjectName(QStringLiteral("host_copy"));
    m_host_copy->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* host_row = new QHBoxLayout(m_host_copy);
    host_row->setContentsMargins(2, 1, 2, 1);
    host_row->setSpacing(10);
    m_host = environment_text(QStringLiteral("Host: "), host);
    m_host->setParent(m_host_copy);
    for (QWidget* part : {static_cast<QWidget*>(make_icon_label(mi("computer"), 16, grey(400), m_host_copy)),
                          static_cast<QWidget*>(m_host)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        host_row->addWidget(part);
    }
    add(m_host_copy);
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

void StatusFooter::showCustomerNumber(const QString& number)
{
    m_customer_copy->setValue(number);
    m_customer_copy->setVisible(!number.isEmpty());
}

}  // namespace voradoriva::ui::shell
