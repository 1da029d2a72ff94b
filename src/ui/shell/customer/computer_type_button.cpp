#include "computer_type_button.h"

namespace voradoriva::ui::shell::customer {

using namespace material;

ComputerTypeButton::ComputerTypeButton(QWidget* parent)
    : FooterButton(mi("devices_other", IconStyle::Filled), 16, QStringLiteral("Type: loading..."), Qt::white, parent)
{
    setObjectName(QStringLiteral("computer_type_button"));
}

void ComputerTypeButton::setType(const QString& code)
{
    m_type = code;
    setLabel(QStringLiteral("Type: ") + (code.isEmpty() ? QStringLiteral("loading...") : code));
}

}  // namespace voradoriva::ui::shell::customer
