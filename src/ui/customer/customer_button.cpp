#include "customer_button.h"

#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

namespace voradoriva::ui::customer {

using namespace material;

QString pad_customer_id(const QString& id)
{
    return id.isEmpty() ? id : id.rightJustified(5, QLatin1Char('0'));
}

CustomerButton::CustomerButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("customer_button"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    showCustomer({});
}

void CustomerButton::showCustomer(const QString& id, const QString& name)
{
    m_id = pad_customer_id(id);
    if (m_id.isEmpty()) {
        m_color = orange_400();
        setText(QStringLiteral("Assign Customer"));
    } else {
        m_color = QColor(Qt::white);
        setText(name.isEmpty() ? QStringLiteral("Customer: ") + m_id
                               : escape_mnemonic(name) + QStringLiteral(" (") + m_id + ')');
    }
    setIcon(make_icon(mi("business"), 16, m_color));
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, m_color);
    setPalette(p);
}

}  // namespace voradoriva::ui::customer
