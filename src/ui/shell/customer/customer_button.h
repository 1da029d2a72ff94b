#pragma once

#include "ui/shell/status_footer.h"

#include <QString>

#include <functional>

namespace voradoriva::ui::shell::customer {

// Left-pads a customer number with zeros to five characters; longer and
// empty texts stay as they are.
QString pad_customer_id(const QString& id);

// The footer's customer button: "Assign Customer" in orange without a number,
// else "Customer: 00069" or "Name (00069)" in white.
class CustomerButton : public material::FooterButton {
public:
    explicit CustomerButton(QWidget* parent = nullptr);

    // The number is shown padded; an empty name shows the number alone.
    void showCustomer(const QString& id, const QString& name = {});

    QString customerId() const { return m_id; }  // padded, empty without a number
    // Told the padded number (empty for none) each time one is shown.
    std::function<void(const QString& id)> on_shown;

private:
    QString m_id;
};

}  // namespace voradoriva::ui::shell::customer
