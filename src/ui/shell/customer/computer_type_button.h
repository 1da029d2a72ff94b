#pragma once

#include "ui/shell/status_footer.h"

#include <QString>

namespace voradoriva::ui::shell::customer {

// The footer's computer-type button: "Type: " and the code, or "loading..."
// while none is known.
class ComputerTypeButton : public material::FooterButton {
public:
    explicit ComputerTypeButton(QWidget* parent = nullptr);

    void setType(const QString& code);
    QString type() const { return m_type; }

private:
    QString m_type;
};

}  // namespace voradoriva::ui::shell::customer
