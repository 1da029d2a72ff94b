#include "file_downloads_page.h"

#include "core/downloads.h"
#include "core/html_entities.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/resources.h"
#include "core/settings.h"
#include "file_downloads_page_widgets.h"
#include "file_list_model.h"
#include "file_list_view.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/shell/page_host.h"
#include "ui/worker.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

namespace voradoriva::ui::pages {

using namespace material;

namespace {

const char* const kEasterEggGif = "assets/you-didnt-say-the-magic-word-ah-ah.gif";
constexpr int kSearchDelayMs = 200;

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

QToolButton* make_icon_button(const QString& icon, int size, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(make_icon(icon, size, color));
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

QWidget* get_file_downloads_view(shell::PageHost& window) { return new FileDownloadsPage(window); }

FileDownloadsPage::FileDownloadsPage(shell::PageHost& window)
    : m_window(window),
      // In QUrl's own spelling, so that resolved targets compare with it.
      m_base_url(QUrl(qs(core::settings().base_url)).toString(QUrl::FullyEncoded)), m_url(m_base_url)
{
    setObjectName(QStringLiteral("fileDownloadsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(build_header());

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(grey(800).name()));
    column->addWidget(divider);

    m_breadcrumbs = new QWidget(this);
    m_breadcrumbs->setObjectName(QStringLiteral("breadcrumbs"));
    // The chevrons are lower than the crumbs: centred, they sit on the text line.
    (new material::FlowLayout(m_breadcrumbs, 2))->setLinePlacement(material::FlowLayout::LinePlacement::centre);
    column->addWidget(m_breadcrumbs);

    column->addWidget(build_search_field());

    auto* status_row = new QHBoxLayout;
    status_row->setSpacing(8);
    m_loading_ring = new ProgressRing(18, 2, this);
    m_loading_ring->setObjectName(QStringLiteral("loadingRing"));
    m_loading_ring->hide();
    status_row->addWidget(m_loading_ring);
    m_status = make_text(QString(), 12, grey(400), false, this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);  // it carries names from the server
    m_status->setWordWrap(true);
    status_row->addWidget(m_status, 1);
    column->addLayout(status_row);

    column->addWidget(build_list(), 1);

    build_easter_egg_dialog();

    m_search_timer.setSingleShot(true);
    m_search_timer.setInterval(kSearchDelayMs);
    connect(&m_search_timer, &QTimer::timeout, this, [this] { apply_search_filter(m_search_text); });

    refresh_delete_button();
    build_breadcrumbs();
    post_to(this, [this] { navigate_to(m_base_url); });
}

FileDownloadsPage::~FileDownloadsPage()
{
    // The dialog belongs to the window, which outlives the page.
    delete m_easter_egg.data();
}

QWidget* FileDownloadsPage::build_header()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(make_page_header(mi("cloud_download"), QStringLiteral("File Downloads"), header));
    row->addStretch();

    m_clear_button = new QPushButton(header);
    m_clear_button->setObjectName(QStringLiteral("clearDownloads"));
    m_clear_button->setAccessibleName(QStringLiteral("Clear Downloads"));
    m_clear_button->setCursor(Qt::PointingHandCursor);
    m_clear_button->setMinimumHeight(40);
    auto* content = new QHBoxLayout(m_clear_button);
    content->setContentsMargins(16, 0, 16, 0);
    content->setSpacing(8);
    auto* icon = make_icon_label(mi("delete_outline"), 18, red_accent(), m_clear_button);
    auto* text = make_text(QStringLiteral("Clear Downloads"), 14, red_accent(), false, m_clear_button);
    for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(text)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Children of a button draw with its ButtonText role unless told otherwise.
        w->setForegroundRole(QPalette::WindowText);
        content->addWidget(w);
    }
    m_clear_button->setMinimumWidth(content->sizeHint().width());
    // Hidden, it keeps its room: the page below does not move when it appears.
    QSizePolicy keep = m_clear_button->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_clear_button->setSizePolicy(keep);
    connect(m_clear_button, &QPushButton::clicked, this, &FileDownloadsPage::confirm_delete);
    row->addWidget(m_clear_button);
    row->addSpacing(10);

    auto* refresh = make_icon_button(mi("refresh"), 24, grey(400), header);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { navigate_to(m_url); });
    row->addWidget(refresh);
    return header;
}

QWidget* FileDownloadsPage::build_search_field()
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search this folder..."));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: #1e1e1e; border: none; border-radius: 20px; "
                                           "padding: 10px 15px 10px 15px; font-size: 19px; color: %1; }")
                                .arg(on_surface().name()));
    m_search->addAction(make_icon(mi("search"), 20, grey(400)), QLineEdit::LeadingPosition);
    QAction* clear = m_search->addAction(make_icon(mi("clear"), 18, grey(400)), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    connect(clear, &QAction::triggered, this, &FileDownloadsPage::clear_search);
    connect(m_search, &QLineEdit::textChanged, this, &FileDownloadsPage::handle_search_change);
    return m_search;
}

void FileDownloadsPage::build_easter_egg_dialog()
{
    m_easter_egg = make_easter_egg_dialog(m_window.hostWidget(), qs(core::get_resource_path(kEasterEggGif)));
}

void FileDownloadsPage::set_status(const QString& text, const QColor& color, bool about_download)
{
    m_status->setText(text);
    style_text(m_status, 12, color, false);
    m_status_about_download = about_download;
}

void FileDownloadsPage::show_count_status()
{
    if (m_model->rowCount() == 0) {
        set_status(QString(), grey(400));
        return;
    }
    const QString count = QString::number(m_model->rowCount());
    set_status(m_filter->search_text().isEmpty() ? count + QStringLiteral(" item(s)")
                                                 : QString::number(m_filter->rowCount()) + QStringLiteral(" of ") +
                                                       count + QStringLiteral(" item(s)"),
               grey(400));
}

QWidget* FileDownloadsPage::build_list()
{
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty = make_text(QStringLiteral("This folder is empty."), 14, grey(500), false, area);
    QFont italic = m_empty->font();
    italic.setItalic(true);
    m_empty->setFont(italic);
    m_empty->hide();
    column->addWidget(m_empty);

    m_model = new FileListModel(m_window.state().downloads_busy, m_window.state().downloads_progress, this);
    m_filter = new FileFilterProxy(*m_model, this);
    m_view = new FileListView(area);
    m_view->setObjectName(QStringLiteral("rows"));
    m_view->setModel(m_filter);
    m_view->on_activate = [this](const QModelIndex& row) { on_row_clicked(row); };
    m_view->on_cancel = [this](const QModelIndex& row) {
        cancel_download(m_model->name(m_filter->source_row(row.row())));
    };
    m_view->set_busy_animation(!m_window.state().downloads_busy.empty());
    column->addWidget(m_view, 1);
    return area;
}

void FileDownloadsPage::navigate_to(const QString& url)
{
    m_search_timer.stop();
    {
        QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    m_url = url;
    build_breadcrumbs();
    m_empty->hide();
    m_model->clear();
    m_loading_ring->show();
    set_status(QStringLiteral("Loading..."), grey(400));

    const std::uint64_t generation = ++m_listing_generation;
    run_async(
        WorkKind::lookup, this, [address = url.toStdString()] { return core::fetch_listing(address); },
        [this, generation](core::Expected<std::vector<core::ListingEntry>> result) {
            if (generation == m_listing_generation)
                show_listing(std::move(result));
        });
}

void FileDownloadsPage::show_listing(core::Expected<std::vector<core::ListingEntry>> result)
{
    m_loading_ring->hide();
    if (!result) {
        set_status(QStringLiteral("Failed to load listing: ") + qs(result.error().message), red_accent_400());
        return;
    }
    if (result->empty()) {
        m_empty->show();
        set_status(QString(), grey(400));
        return;
    }
    m_model->set_entries(std::move(result).value());
    m_view->listing_shown();
    show_count_status();
}

void FileDownloadsPage::build_breadcrumbs()
{
    auto* flow = m_breadcrumbs->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStringList pieces = m_url.mid(m_base_url.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString target = m_base_url;
    auto add_crumb = [&](const QString& label, const QString& address, bool last) {
        auto* crumb = make_text_button(label, last ? QColor(Qt::white) : grey(400), last, QMargins(6, 2, 6, 2),
                                       m_breadcrumbs);
        crumb->setObjectName(QStringLiteral("crumb"));
        if (last)
            crumb->setCursor(Qt::ArrowCursor);
        else
            connect(crumb, &QPushButton::clicked, this, [this, address] { navigate_to(address); });
        flow->addWidget(crumb);
    };
    add_crumb(QStringLiteral("Home"), m_base_url, pieces.isEmpty());
    for (int i = 0; i < pieces.size(); ++i) {
        flow->addWidget(make_icon_label(mi("chevron_right"), 16, grey(600), m_breadcrumbs));
        target += pieces[i] + QLatin1Char('/');
        add_crumb(qs(core::decode_html_references(pieces[i].toStdString())), target, i == pieces.size() - 1);
    }
}

void FileDownloadsPage::on_row_clicked(const QModelIndex& row)
{
    const core::ListingEntry& entry = m_model->entry(m_filter->source_row(row.row()));
    if (!entry.is_dir && core::lower_name(entry.name) == core::EASTER_EGG_ENTRY) {
        trigger_easter_egg();
        return;
    }
    // The server's targets are outside input: only addresses under the base are followed.
    const QString target = QUrl(m_url).resolved(QUrl(qs(entry.href))).toString(QUrl::FullyEncoded);
    if (!target.startsWith(m_base_url))
        return;
    if (entry.is_dir) {
        post_to(this, [this, target] { navigate_to(target); });
        return;
    }
    post_to(this, [this, entry, target] { start_download(entry, target); });
}

void FileDownloadsPage::download_state_changed(shell::PageHost& window, const QString& name)
{
    const bool running = !window.state().downloads_busy.empty();
    for (auto* page : window.hostWidget()->findChildren<FileDownloadsPage*>()) {
        page->m_model->busy_changed(name);
        page->m_view->set_busy_animation(running);
    }
}

void FileDownloadsPage::start_download(const core::ListingEntry& entry, const QString& url)
{
    const QString name = qs(entry.name);
    std::set<QString>& busy = m_window.state().downloads_busy;
    if (busy.count(name))
        return;
    busy.insert(name);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_window.state().downloads_cancel[name] = cancel;
    download_state_changed(m_window, name);
    m_window.report_progress(shell::ProgressKind::download, name, 0, 0);

    struct Outcome {
        bool ok = false;
        std::string error;
        bool arrived = false;    // the file is in the folder; only opening it failed
        bool cancelled = false;  // stopped from its row; nothing of it is left
    };
    QPointer<FileDownloadsPage> self(this);
    shell::PageHost* window = &m_window;
    // Reports come at most a few times a second; each one repaints the rows
    // of the name on every page shown.
    auto progress = [window, host = QPointer<QWidget>(window->hostWidget()), name](const core::DownloadProgress& p) {
        post_to(qApp, [window, host, name, text = qs(core::progress_text(p)), p] {
            if (!host || !window->state().downloads_busy.count(name))
                return;
            window->state().downloads_progress[name] = text;
            download_state_changed(*window, name);
            window->report_progress(shell::ProgressKind::download, name, p.received, p.total);
        });
    };
    // The work goes on when the page is left and the file is still opened;
    // the messages go to the page that started it, if it is still there.
    auto work = [self, name = entry.name, address = url.toStdString(), progress, cancel]() -> Outcome {
        if (std::string problem = core::download_name_problem(name); !problem.empty())
            return {false, problem};
        const auto dir = core::prepare_download_dir();
        if (!dir)
            return {false, dir.error().message};
        const std::string dest = core::join_path(*dir, name);
        auto result = core::download_file(address, dest, progress, cancel.get());
        if (!result && result.error().code == core::DOWNLOAD_CANCELLED)
            return {false, {}, false, true};
        if (!result)
            return {false, result.error().message};
        post_to(qApp, [self, name] {
            if (self)
                self->set_status(QStringLiteral("Downloaded ") + qs(core::visible_name(name)) +
                                     QStringLiteral(" \u2014 launching..."),
                                 green_400(), true);
        });
        // The file is there: the status says that only opening it failed.
        if (auto opened = platform::shell_open(dest); !opened) {
            const std::string& why = opened.error().message;
            return {false, why.empty() ? std::string("no program opens it") : why, true};
        }
        return {true, {}};
    };
    run_async(WorkKind::transfer, window->hostWidget(), std::move(work),
              [window, self, name, shown = qs(core::visible_name(entry.name))](const Outcome& outcome) {
                  if (self && outcome.cancelled)
                      self->set_status(QStringLiteral("Download cancelled (") + shown + QStringLiteral(")"), grey(400),
                                       true);
                  else if (self && !outcome.ok)
                      self->set_status((outcome.arrived
                                            ? QStringLiteral("Downloaded ") + shown +
                                                  QStringLiteral(", but it could not be opened: ")
                                            : QStringLiteral("Download failed (") + shown + QStringLiteral("): ")) +
                                           qs(outcome.error),
                                       red_accent_400(), true);
                  window->state().downloads_busy.erase(name);
                  window->state().downloads_progress.erase(name);
                  window->state().downloads_cancel.erase(name);
                  window->end_progress(shell::ProgressKind::download, name);
                  download_state_changed(*window, name);
                  for (auto* page : window->hostWidget()->findChildren<FileDownloadsPage*>())
                      page->refresh_delete_button();
              });
}

void FileDownloadsPage::cancel_download(const QString& name)
{
    if (auto it = m_window.state().downloads_cancel.find(name); it != m_window.state().downloads_cancel.end())
        it->second->store(true);
}

void FileDownloadsPage::handle_search_change(const QString& text)
{
    m_search_timer.stop();
    m_search_text = text.toLower();
    m_search_timer.start();
}

void FileDownloadsPage::clear_search()
{
    m_search_timer.stop();
    {
        QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    apply_search_filter(QString());
}

void FileDownloadsPage::apply_search_filter(const QString& search_term)
{
    m_filter->set_search_text(search_term);
    if (m_model->rowCount() > 0)
        show_count_status();
}

void FileDownloadsPage::refresh_delete_button() { m_clear_button->setVisible(core::folder_has_files()); }

void FileDownloadsPage::confirm_delete()
{
    QPointer<FileDownloadsPage> self(this);
    open_clear_downloads_dialog(m_window.hostWidget(), qs(core::DOWNLOAD_DIR()), [self] {
        if (self)
            post_to(self, [self] { self->do_delete(); });
    });
}

void FileDownloadsPage::do_delete()
{
    QPointer<FileDownloadsPage> self(this);
    run_async(
        WorkKind::transfer, qApp,
        [dir = core::DOWNLOAD_DIR()] {
            if (auto removed = platform::remove_tree(dir); !removed)
                core::log_error("Failed to clear downloads folder: " + removed.error().message);
        },
        [self] {
            if (!self)
                return;
            self->refresh_delete_button();
            // What the status said about downloaded files goes with them.
            if (self->m_status_about_download)
                self->show_count_status();
        });
}

void FileDownloadsPage::trigger_easter_egg()
{
    if (!m_easter_egg)
        return;
    if (auto* movie = m_easter_egg->findChild<QMovie*>())
        movie->start();
    m_easter_egg->open();
}

}  // namespace voradoriva::ui::pages
