/*
 * Holds the rows of one folder and a filtered view of them. The list model turns listing entries
 * into ready-made strings once per folder, while the busy state and progress are looked up in the
 * window's containers whenever a row is read. The proxy sits on top and keeps two tables that
 * translate between source rows and matching rows. A new folder resets both models together and
 * drops the search text; a change to a download only passes through as a data change.
 */
#include "file_list_model.h"

#include "core/downloads.h"

namespace voradoriva::ui::pages {

namespace {

QString subtitle_for(const core::ListingEntry& entry)
{
    QString subtitle = QString::fromStdString(entry.modified);
    // A size of "-" counts as no size, so an entry with no date and size "-" gets an empty
    // subtitle, and the separator appears only between two present parts.
    if (!entry.size.empty() && entry.size != "-") {
        if (!subtitle.isEmpty())
            subtitle += QStringLiteral("   \u2022   ");
        subtitle += QString::fromStdString(core::size_with_unit(entry.size));
    }
    return subtitle;
}

}  // namespace

FileListModel::FileListModel(const std::set<QString>& busy, const std::map<QString, QString>& progress, QObject* parent)
    : QAbstractListModel(parent), m_busy(busy), m_progress(progress)
{
}

void FileListModel::set_entries(std::vector<core::ListingEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_rows.clear();
    m_rows.reserve(m_entries.size());
    // Rows run parallel to m_entries, and both are replaced inside one reset, so a row number is
    // valid for either. The raw name stays the key for busy and progress lookups; the shown form
    // is for display only.
    for (const auto& entry : m_entries) {
        QString name = QString::fromStdString(entry.name);
        QString lower = name.toLower();
        QString shown = QString::fromStdString(core::visible_name(entry.name));
        m_rows.push_back({std::move(name), std::move(shown), std::move(lower), subtitle_for(entry),
                          entry.is_dir ? "folder" : core::file_icon_for(entry.name)});
    }
    endResetModel();
}

void FileListModel::clear() { set_entries({}); }

void FileListModel::busy_changed(const QString& name)
{
    // The loop goes on after a match, so entries with equal names are all refreshed. The subtitle
    // role is announced too because the progress line takes its place.
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].name == name) {
            const QModelIndex at = index(static_cast<int>(row));
            emit dataChanged(at, at, {BusyRole, SubtitleRole});
        }
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.shown;
    case IsDirRole: return entry(index.row()).is_dir;
    case SubtitleRole:
        // A progress line counts only while the name is also busy, so an entry left in the map
        // after a download does not hide the date and size.
        if (auto it = m_progress.find(row.name); it != m_progress.end() && m_busy.count(row.name) &&
                                                 !m_entries[static_cast<std::size_t>(index.row())].is_dir)
            return it->second;
        return row.subtitle;
    case IconRole: return QString::fromLatin1(row.icon);
    // This looks at the name alone: a folder named like a running download reports busy too, so
    // readers have to check IsDirRole as well.
    case BusyRole: return m_busy.count(row.name) > 0;
    default: return {};
    }
}

FileFilterProxy::FileFilterProxy(FileListModel& source, QObject* parent) : QAbstractProxyModel(parent), m_source(source)
{
    setSourceModel(&source);
    // The source only ever resets (a new folder) or changes rows in place (busy).
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The proxy's reset was begun when the source announced its own, so the tables are rebuilt
    // before any view reads the new rows.
    connect(&source, &QAbstractItemModel::modelReset, this, [this] {
        m_term.clear();
        refilter();
        endResetModel();
    });
    connect(&source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // Rows that are filtered out map to an invalid index and are not announced.
                for (int row = from.row(); row <= to.row(); ++row)
                    if (QModelIndex at = mapFromSource(m_source.index(row)); at.isValid())
                        emit dataChanged(at, at, roles);
            });
    refilter();
}

void FileFilterProxy::set_search_text(const QString& term)
{
    beginResetModel();
    m_term = term;
    refilter();
    endResetModel();
}

// Outside the constructor this must run within a model reset, as it renumbers the rows. For
// "a.txt", "b.exe", "ab.zip" and the term "a", m_rows becomes {0, 2} and m_proxy_of {0, -1, 1}.
void FileFilterProxy::refilter()
{
    const int count = m_source.rowCount();
    m_rows.clear();
    m_rows.reserve(static_cast<std::size_t>(count));
    m_proxy_of.assign(static_cast<std::size_t>(count), -1);
    for (int row = 0; row < count; ++row)
        if (m_term.isEmpty() || m_source.lower_name(row).contains(m_term)) {
            m_proxy_of[static_cast<std::size_t>(row)] = static_cast<int>(m_rows.size());
            m_rows.push_back(row);
        }
}

QModelIndex FileFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FileFilterProxy::parent(const QModelIndex&) const { return {}; }

int FileFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileFilterProxy::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QModelIndex FileFilterProxy::mapToSource(const QModelIndex& proxy) const
{
    if (!proxy.isValid() || proxy.row() >= rowCount())
        return {};
    return m_source.index(source_row(proxy.row()));
}

QModelIndex FileFilterProxy::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid() || source.row() >= static_cast<int>(m_proxy_of.size()))
        return {};
    const int row = m_proxy_of[static_cast<std::size_t>(source.row())];
    return row < 0 ? QModelIndex() : index(row, 0);
}

}  // namespace voradoriva::ui::pages
