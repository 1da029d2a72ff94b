#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLayout>
#include <QList>
#include <QScrollArea>

namespace voradoriva::ui::pages::deployment {

// A checkbox in the material look: a rounded box that fills with the accent
// colour when checked, so a long list shows its selection at a glance.
class MaterialCheckBox : public QCheckBox {
public:
    explicit MaterialCheckBox(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// A 1-pixel line across (horizontal) or down (vertical) its layout slot.
QFrame* make_divider(Qt::Orientation orientation, QWidget* parent);
// A frameless area that scrolls its content vertically only.
QScrollArea* make_vertical_scroll(QWidget* parent);

}  // namespace voradoriva::ui::pages::deployment
