#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>

namespace voradoriva::ui::material {

// A clickable row: optional leading widget, a title with an optional subtitle
// below it, optional trailing widget; a rounded background that lightens
// while hovered.
class ListTile : public QAbstractButton {
    Q_OBJECT

public:
    explicit ListTile(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    void setLeading(QWidget* widget);
    void setTrailing(QWidget* widget);
    void setBackground(const QColor& color, int radius);
    // Vertical padding; dense tiles use less.
    void setDense(bool dense);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QColor m_background = Qt::transparent;
    int m_radius = 0;
};

}  // namespace voradoriva::ui::material
