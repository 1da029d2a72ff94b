#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

namespace voradoriva::ui::customer {

// Left-pads a customer number with zeros to five characters; longer and
// empty texts stay as they are.
QString pad_customer_id(const QString& id);

// The footer's customer button: "Assign Customer" in orange without a number,
// else "Customer: 00069" or "Name (00069)" in white.
class CustomerButton : public QPushButton {
public:
    explicit CustomerButton(QWidget* parent = nullptr);

    // The number is shown padded; an empty name shows the number alone.
    void showCustomer(const QString& id, const QString& name = {});

    QString customerId() const { return m_id; }   // padded, empty without a number
    QColor labelColor() const { return m_color; }

private:
    QString m_id;
    QColor m_color;
};

}  // namespace voradoriva::ui::customer
