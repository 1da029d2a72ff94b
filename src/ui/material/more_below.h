#pragma once

#include <QPushButton>

class QScrollArea;

namespace voradoriva::ui::material {

// A small flat button for under a scroll area: a downward arrow and "More
// below", shown while the area has more below what it shows; a click scrolls
// to the end. Hidden, it keeps its room, so the area does not change its
// height as it scrolls.
class MoreBelowHint : public QPushButton {
public:
    explicit MoreBelowHint(QScrollArea* area, QWidget* parent = nullptr);

private:
    void refresh();

    QScrollArea* m_area;
};

}  // namespace voradoriva::ui::material
