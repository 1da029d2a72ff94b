#include "more_below.h"

#include "icons.h"
#include "palette.h"

#include <QScrollArea>
#include <QScrollBar>

namespace voradoriva::ui::material {

MoreBelowHint::MoreBelowHint(QScrollArea* area, QWidget* parent)
    : QPushButton(QStringLiteral("More below"), parent), m_area(area)
{
    setObjectName(QStringLiteral("more_below"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(make_icon(mi("expand_more"), 18, grey(400)));
    setIconSize(QSize(18, 18));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, grey(400));
    setPalette(p);
    QSizePolicy keep = sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    setSizePolicy(keep);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { refresh(); });
    connect(bar, &QScrollBar::valueChanged, this, [this] { refresh(); });
    connect(this, &QPushButton::clicked, this,
            [this] { m_area->verticalScrollBar()->setValue(m_area->verticalScrollBar()->maximum()); });
    refresh();
}

void MoreBelowHint::refresh()
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    setVisible(bar->value() < bar->maximum());
}

}  // namespace voradoriva::ui::material
