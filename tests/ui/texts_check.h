#pragma once

// Own texts with "&": Qt takes a single one in a button's text (or a label
// with a buddy) for a keyboard shortcut and hides it, so it must be "&&".

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace voradoriva::test {

// The texts under `root` that would lose an "&".
inline QStringList texts_with_lost_ampersands(const QWidget* root)
{
    QStringList lost;
    auto check = [&lost](const QString& text) {
        if (QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
            lost << text;
    };
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        check(button->text());
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->buddy())
            check(label->text());
    return lost;
}

}  // namespace voradoriva::test
