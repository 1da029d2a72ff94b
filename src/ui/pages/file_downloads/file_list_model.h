#pragma once

#include "core/listing.h"

#include <QAbstractListModel>
#include <QAbstractProxyModel>
#include <QString>

#include <map>
#include <set>
#include <vector>

namespace voradoriva::ui::pages {

// What the rows of a folder offer besides Qt::DisplayRole (the name).
enum FileListRole {
    IsDirRole = Qt::UserRole + 1,
    SubtitleRole,  // date and size, the progress while a download runs, or empty
    IconRole,      // Material icon name (const char*), folder or by extension
    BusyRole,      // a download of this name is running
};

// The entries of the folder shown, in the listing's order. Names are kept as
// the server gave them and are only ever shown as plain text.
class FileListModel : public QAbstractListModel {
public:
    // `busy` holds the names of running downloads, `progress` their progress
    // lines; both outlive the model.
    FileListModel(const std::set<QString>& busy, const std::map<QString, QString>& progress, QObject* parent = nullptr);

    void set_entries(std::vector<core::ListingEntry> entries);
    void clear();
    const core::ListingEntry& entry(int row) const { return m_entries[static_cast<std::size_t>(row)]; }
    const QString& name(int row) const { return m_rows[static_cast<std::size_t>(row)].name; }
    // The name lower-cased as the search compares it (QString::toLower, not case folding).
    const QString& lower_name(int row) const { return m_rows[static_cast<std::size_t>(row)].lower; }
    // Repaints the rows of `name` after a download of it started, moved on or ended.
    void busy_changed(const QString& name);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        QString name;
        QString shown;  // the name with reordering controls made visible
        QString lower;
        QString subtitle;
        const char* icon;
    };

    const std::set<QString>& m_busy;
    const std::map<QString, QString>& m_progress;
    std::vector<core::ListingEntry> m_entries;
    std::vector<Row> m_rows;
};

// The rows whose lower-cased name contains the search text. A new text
// rebuilds the list of matches and resets the view, which is cheaper for a
// large folder than announcing thousands of removed ranges one by one.
class FileFilterProxy : public QAbstractProxyModel {
public:
    explicit FileFilterProxy(FileListModel& source, QObject* parent = nullptr);

    // `term` is already lower-cased; empty matches every row.
    void set_search_text(const QString& term);
    const QString& search_text() const { return m_term; }
    int source_row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;

private:
    void refilter();

    FileListModel& m_source;
    QString m_term;
    std::vector<int> m_rows;      // source rows that match, in order
    std::vector<int> m_proxy_of;  // source row -> proxy row, -1 when filtered out
};

}  // namespace voradoriva::ui::pages
