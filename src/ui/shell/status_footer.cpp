#include "status_footer.h"

#include "platform/environment.h"
#include "ui/material/elided_label.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

namespace voradoriva::ui::shell {

using namespace material;

namespace {

QLabel* separator(QWidget* parent) { return make_text(QStringLiteral("  |  "), 14, grey(700), false, parent); }

QString env_or_unknown(const char* name)
{
    auto value = platform::get_env(name);
    return value ? QString::fromStdString(*value) : QStringLiteral("Unknown");
}

}  // namespace

StatusFooter::StatusFooter(QWidget* customer, QWidget* type, const QString& version, QWidget* parent)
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
    auto add_environment = [&](const char* icon, const QString& prefix, const char* variable) {
        row->addWidget(make_icon_label(icon, 16, grey(400), this));
        auto* text = new ElidedLabel(prefix + env_or_unknown(variable), this);
        style_text(text, 14, grey(400), false);
        text->setMinimumCharacters(12);
        add(text);
        return text;
    };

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
