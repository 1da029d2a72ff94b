#pragma once

#include <QLabel>
#include <QString>

namespace voradoriva::ui::material {

// A one-line label that cuts its text with an ellipsis instead of growing;
// text() keeps the whole text, and a cut label shows it as its tooltip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The least it shrinks to: the first `count` characters and the ellipsis
    // (0, the default: to nothing).
    void setMinimumCharacters(int count);
    // Whether the text is cut at the label's present width.
    bool isElided() const;
    // What a tooltip shows: the whole text while it is cut, else toolTip().
    QString shownToolTip() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    int m_minimum_characters = 0;
};

}  // namespace voradoriva::ui::material
