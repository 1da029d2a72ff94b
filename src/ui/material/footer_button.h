#pragma once

#include "elided_label.h"
#include "icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace voradoriva::ui::material {

// A flat text button whose content is an icon and a label in one colour, on a
// transparent background with an optional hover overlay.
class FooterButton : public QPushButton {
public:
    FooterButton(IconRef icon, int icon_size, const QString& text, const QColor& color, QWidget* parent = nullptr);

    void setLabel(const QString& text);
    QString label() const { return m_label->text(); }
    void setLabelColor(const QColor& color);
    QColor labelColor() const { return m_label_color; }
    void setIconColor(const QColor& color);
    QColor iconColor() const { return m_icon_color; }
    // Label and icon in one colour.
    void setContentColor(const QColor& color);
    // Painted over the button while the pointer is on it; transparent for none.
    void setHoverOverlay(const QColor& color);
    // Space left and right of the content (top and bottom stay 0).
    void setHorizontalPadding(int padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A cut label shows its whole text over the button's own tooltip.
    QString shownToolTip() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    IconRef m_icon_ref;
    int m_icon_size;
    QHBoxLayout* m_row;
    QLabel* m_icon;
    ElidedLabel* m_label;
    QColor m_label_color;
    QColor m_icon_color;
    QColor m_hover_overlay;
};

}  // namespace voradoriva::ui::material
