#pragma once

#include "ui/material/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace voradoriva::ui::shell {

// A flat text button whose content is an icon and a label in one colour, on a
// transparent background with an optional hover overlay.
class FooterButton : public QPushButton {
public:
    FooterButton(material::IconRef icon, int icon_size, const QString& text, const QColor& color,
                 QWidget* parent = nullptr);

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    material::IconRef m_icon_ref;
    int m_icon_size;
    QHBoxLayout* m_row;
    QLabel* m_icon;
    QLabel* m_label;
    QColor m_label_color;
    QColor m_icon_color;
    QColor m_hover_overlay;
};

// The bottom bar: customer, host, computer type, user, version and About. It
// takes the customer and computer-type buttons as they are built by their
// owner, so what it shows first is what they show.
class StatusFooter : public QWidget {
public:
    StatusFooter(QWidget* customer, QWidget* type, const QString& version, QWidget* parent = nullptr);

    QWidget* customerWidget() const { return m_customer; }
    QWidget* typeWidget() const { return m_type; }

    FooterButton* versionButton() const { return m_version; }
    QToolButton* aboutButton() const { return m_about; }
    QString hostText() const { return m_host->text(); }
    QString userText() const { return m_user->text(); }

private:
    QWidget* m_customer;
    QWidget* m_type;
    QLabel* m_host;
    QLabel* m_user;
    FooterButton* m_version;
    QToolButton* m_about;
};

}  // namespace voradoriva::ui::shell
