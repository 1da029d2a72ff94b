#pragma once

#include "core/listing.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QDialog;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;

namespace voradoriva::ui::material {
class ProgressRing;
}

namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

class FileFilterProxy;
class FileListModel;
class FileListView;

// The page of the navigation rail's "File Downloads" entry; built anew on
// every visit, starting at the server's root.
QWidget* get_file_downloads_view(shell::PageHost& window);

// Browses the company file server's folders, filters the folder shown,
// downloads and starts files, and empties the local download folder.
class FileDownloadsPage : public QWidget {
    Q_OBJECT  // found among the window's children after a download

        public : explicit FileDownloadsPage(shell::PageHost& window);
    ~FileDownloadsPage() override;

    void navigate_to(const QString& url);
    // The row's ring and button follow the window's busy set.
    void start_download(const core::ListingEntry& entry, const QString& url);
    // Stops the running download of `name`; its part file is removed.
    void cancel_download(const QString& name);
    void apply_search_filter(const QString& search_term);
    void refresh_delete_button();
    void trigger_easter_egg();

    QString url() const { return m_url; }

private:
    QWidget* build_header();
    QWidget* build_search_field();
    QWidget* build_list();
    void build_breadcrumbs();
    void build_easter_egg_dialog();
    void show_listing(core::Expected<std::vector<core::ListingEntry>> result);
    void handle_search_change(const QString& text);
    void clear_search();
    void confirm_delete();
    void do_delete();
    void on_row_clicked(const QModelIndex& row);
    // `about_download`: the text tells of a download, and Clear Downloads
    // removes it with the files.
    void set_status(const QString& text, const QColor& color, bool about_download = false);
    // The folder's count line ("12 item(s)", "3 of 12 item(s)"), or nothing
    // for a folder without rows.
    void show_count_status();
    // After a download of `name` started or ended, on every page that is shown.
    static void download_state_changed(shell::PageHost& window, const QString& name);

    shell::PageHost& m_window;
    QString m_base_url;
    QString m_url;
    QTimer m_search_timer;  // the pending search task
    QString m_search_text;
    // Each opening of a folder gets a number; a reading that is not the
    // latest is dropped when it finishes.
    std::uint64_t m_listing_generation = 0;

    QPushButton* m_clear_button = nullptr;
    QWidget* m_breadcrumbs = nullptr;
    QLineEdit* m_search = nullptr;
    material::ProgressRing* m_loading_ring = nullptr;
    QLabel* m_status = nullptr;
    bool m_status_about_download = false;
    FileListModel* m_model = nullptr;  // the rows of the folder shown
    FileFilterProxy* m_filter = nullptr;
    FileListView* m_view = nullptr;
    QLabel* m_empty = nullptr;
    QPointer<QDialog> m_easter_egg;  // belongs to the window; removed with the page
};

}  // namespace voradoriva::ui::pages
