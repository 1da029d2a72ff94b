#pragma once

// How the file downloads tests find, read and click the rows of the page.

#include "ui/pages/file_downloads/file_list_model.h"

#include <QAbstractProxyModel>
#include <QLabel>
#include <QListView>
#include <QTest>

namespace voradoriva::test {

inline QListView* list_of(QWidget* page) { return page->findChild<QListView*>(QStringLiteral("rows")); }
inline QString status_of(QWidget* page) { return page->findChild<QLabel*>(QStringLiteral("status"))->text(); }

// The row of `name` among the rows the search lets through.
inline QModelIndex row_of(QWidget* page, const QString& name)
{
    QAbstractItemModel* rows = list_of(page)->model();
    for (int i = 0; i < rows->rowCount(); ++i)
        if (rows->index(i, 0).data().toString() == name)
            return rows->index(i, 0);
    return {};
}

inline bool busy(QWidget* page, const QString& name) { return row_of(page, name).data(ui::pages::BusyRole).toBool(); }

// The names of all rows of the folder, or of those the search lets through.
inline QStringList row_names(QWidget* page, bool visible_only)
{
    auto* shown = static_cast<QAbstractProxyModel*>(list_of(page)->model());
    QAbstractItemModel* rows = visible_only ? shown : shown->sourceModel();
    QStringList names;
    for (int i = 0; i < rows->rowCount(); ++i)
        names << rows->index(i, 0).data().toString();
    return names;
}

// A click on the tile of `name`, scrolled into view first, once a listing
// just shown takes clicks.
inline void click_row(QWidget* page, const QString& name)
{
    const QModelIndex row = row_of(page, name);
    QVERIFY2(row.isValid(), qPrintable(name));
    QListView* list = list_of(page);
    QTRY_VERIFY(!list->property("settling").toBool());
    list->scrollTo(row);
    const QRect rect = list->visualRect(row);
    QVERIFY(list->viewport()->rect().contains(rect.center()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 20, rect.center().y() - 3));
}

}  // namespace voradoriva::test
