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
    // Whether the text is cut at the label's present width.
    bool isElided() const;
    // What a tooltip shows: the whole text while it is cut, else toolTip().
    QString shownToolTip() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
};

}  // namespace voradoriva::ui::material
