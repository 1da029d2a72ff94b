#pragma once

#include "ui/material/icons.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace voradoriva::ui::shell {

// The navigation rail: destinations with an icon above an always-visible
// label, grouped near the top. Painted by hand (no style sheets): the selected
// destination shows its filled icon on an indicator pill.
class NavRail : public QWidget {
public:
    struct Destination {
        QString label;
        material::IconRef icon;  // not selected
        material::IconRef selected_icon;
    };

    explicit NavRail(std::vector<Destination> destinations, QWidget* parent = nullptr);

    int selectedIndex() const { return m_selected; }
    // Changes the selection without calling the change handler.
    void setSelectedIndex(int index);
    int count() const { return static_cast<int>(m_destinations.size()); }
    const Destination& destination(int index) const { return m_destinations.at(static_cast<std::size_t>(index)); }

    // Called after the technician picks a destination (also the selected one).
    void setChangeHandler(std::function<void(int)> handler) { m_on_change = std::move(handler); }
    // What a click on the destination does.
    void choose(int index);
    QRect destinationRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int indexAt(const QPoint& pos) const;

    std::vector<Destination> m_destinations;
    std::function<void(int)> m_on_change;
    int m_selected = 0;
    int m_hovered = -1;
    int m_focused = 0;
};

}  // namespace voradoriva::ui::shell
