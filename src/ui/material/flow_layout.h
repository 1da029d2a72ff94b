#pragma once

#include <QLayout>
#include <QList>

namespace voradoriva::ui::material {

// Lays its items out left to right and wraps to a new line when the width is
// used up. Hidden widgets take no room, so filtering closes the gaps. With
// Qt::AlignHCenter as the layout's alignment every line is centred.
class FlowLayout : public QLayout {
public:
    // Where an item lower than its line sits: at the line's top, centred in
    // it, or stretched to the line's height.
    enum class LinePlacement { top, centre, fill };

    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 0);
    ~FlowLayout() override;

    void setLinePlacement(LinePlacement placement) { m_placement = placement; }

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
    LinePlacement m_placement = LinePlacement::top;
};

}  // namespace voradoriva::ui::material
