#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLayout>
#include <QList>
#include <QScrollArea>

namespace voradoriva::ui::pages::deployment {

// Lays its items out left to right and wraps to a new line when the width is
// used up. Hidden widgets take no room, so filtering closes the gaps.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 0);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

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

} // namespace voradoriva::ui::pages::deployment
