#pragma once

// What a layout at the smallest window must hold to: no two visible widgets
// of one layout cover each other, and no one-line label is cut without an
// ellipsis.

#include "ui/material/elided_label.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QWidget>

namespace voradoriva::test {

// "parent > child" names for the messages.
inline QString describe(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        name += QStringLiteral(" \"%1\"").arg(label->text().left(40));
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().left(40));
    else if (!w->accessibleName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(w->accessibleName().left(40));
    return name;
}

// The widgets a layout places, its nested layouts included.
inline void collect_laid_out(const QLayout* layout, QList<const QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (const QWidget* w = item->widget())
            out << w;
        else if (const QLayout* inner = item->layout())
            collect_laid_out(inner, out);
    }
}

// Pairs of visible widgets laid out by the same layout whose rectangles meet.
inline QStringList overlaps(const QWidget* root)
{
    QStringList found;
    QList<const QWidget*> parents{root};
    parents += root->findChildren<const QWidget*>();
    for (const QWidget* parent : parents) {
        if (!parent->isVisible() || !parent->layout())
            continue;
        QList<const QWidget*> placed;
        collect_laid_out(parent->layout(), placed);
        QList<const QWidget*> laid_out;
        for (const QWidget* child : placed)
            if (child->isVisible() && !child->geometry().isEmpty())
                laid_out << child;
        for (int i = 0; i < laid_out.size(); ++i)
            for (int j = i + 1; j < laid_out.size(); ++j)
                if (laid_out[i]->geometry().intersects(laid_out[j]->geometry()))
                    found << describe(parent) + QStringLiteral(": ") + describe(laid_out[i]) + QStringLiteral(" / ") +
                                 describe(laid_out[j]);
    }
    return found;
}

// One-line plain labels narrower than their text; an elided one narrower
// than its ellipsis shows nothing at all.
inline QStringList cut_labels(const QWidget* root)
{
    QStringList found;
    for (const QLabel* label : root->findChildren<const QLabel*>()) {
        if (label->isVisible() && dynamic_cast<const ui::material::ElidedLabel*>(label) && !label->text().isEmpty() &&
            label->contentsRect().width() < label->fontMetrics().horizontalAdvance(QStringLiteral("\u2026")))
            found << describe(label) + QStringLiteral(" is squeezed to nothing");
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() ||
            dynamic_cast<const ui::material::ElidedLabel*>(label) || label->text().contains(QLatin1Char('\n')) ||
            Qt::mightBeRichText(label->text()))
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (label->contentsRect().width() + 1 < needed)
            found << describe(label) + QStringLiteral(" is %1 of %2 px").arg(label->contentsRect().width()).arg(needed);
    }
    return found;
}

}  // namespace voradoriva::test
