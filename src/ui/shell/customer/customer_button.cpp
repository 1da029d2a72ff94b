#include "customer_button.h"

#include "core/config_ops.h"
#include "ui/material/palette.h"

namespace voradoriva::ui::shell::customer {

using namespace material;

QString pad_customer_id(const QString& id) { return QString::fromStdString(core::pad_customer_id(id.toStdString())); }

CustomerButton::CustomerButton(QWidget* parent)
    : FooterButton(mi("business", IconStyle::Filled), 16, QStringLiteral("Assign Customer"), orange_500(), parent)
{
    setObjectName(QStringLiteral("customer_button"));
}

void CustomerButton::showCustomer(const QString& id, const QString& name)
{
    m_id = pad_customer_id(id);
    if (m_id.isEmpty()) {
        setLabel(QStringLiteral("Assign Customer"));
        setContentColor(orange_500());
    } else {
        setLabel(name.isEmpty() ? QStringLiteral("Customer: ") + m_id : name + QStringLiteral(" (") + m_id + ')');
        setContentColor(Qt::white);
    }
    if (on_shown)
        on_shown(m_id);
}

}  // namespace voradoriva::ui::shell::customer
