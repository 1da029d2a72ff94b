#pragma once

#include <QDialog>

namespace voradoriva::ui::material {

// A dialog that belongs to the window: no system frame, a rounded card of its
// own, shown over the window it is given as parent. Content, title and actions
// are laid out by the subclass.
class WindowDialog : public QDialog {
public:
    explicit WindowDialog(QWidget* parent, int corner_radius = 28);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
};

}  // namespace voradoriva::ui::material
