#pragma once

#include "widgets.h"

#include <QColor>
#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace voradoriva::ui::material {

// A dialog that belongs to the window: no system frame, a rounded card of its
// own, shown over the window it is given as parent. Every dialog of the window
// has this shape; lay_out_frame() gives it the one layout of a title, a content
// column and a row of actions at the bottom right.
class WindowDialog : public QDialog {
public:
    explicit WindowDialog(QWidget* parent, int corner_radius = 28);

    // Lays out the title (none when empty), the content column and the place
    // of the actions. Called once, before anything is added.
    void lay_out_frame(const QString& title);
    // The title the card shows; empty without one.
    QString title() const;
    QVBoxLayout* frameContent() const { return m_content; }
    // The row of actions, right-aligned; made when first asked for, so a
    // dialog without actions has no empty row.
    QHBoxLayout* frameActions();
    // A new action button at the end of the row.
    QPushButton* add_frame_action(const QString& text, ButtonKind kind);
    void setCardColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_radius;
    QColor m_card;
    QVBoxLayout* m_outer = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_actions = nullptr;
};

}  // namespace voradoriva::ui::material
