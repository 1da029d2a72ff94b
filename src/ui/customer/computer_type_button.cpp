#include "computer_type_button.h"

#include "ui/material/icons.h"

namespace voradoriva::ui::customer {

using namespace material;

ComputerTypeButton::ComputerTypeButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("computer_type_button"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(make_icon(mi("devices_other"), 16, Qt::white));
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, Qt::white);
    setPalette(p);
    setType({});
}

void ComputerTypeButton::setType(const QString& code)
{
    m_type = code;
    setText(QStringLiteral("Type: ") + (code.isEmpty() ? QStringLiteral("loading...") : code));
}

}  // namespace voradoriva::ui::customer
