#include "file_downloads_page.h"

#include "core/downloads.h"
#include "core/html_entities.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/resources.h"
#include "core/settings.h"
#include "file_downloads_page_widgets.h"
#include "platform/shell.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/shell/main_window.h"
#include "ui/worker.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace voradoriva::ui::pages {

using namespace material;

namespace {

const char* const kEasterEggGif = "assets/you-didnt-say-the-magic-word-ah-ah.gif";
// The text must rest this long before the list is filtered.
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

QString subtitle_for(const core::ListingEntry& entry)
{
    QStringList parts;
    if (!entry.modified.empty())
        parts << qs(entry.modified);
    if (!entry.size.empty() && entry.size != "-")
        parts << qs(entry.size);
    return parts.join(QStringLiteral("   \u2022   "));
}

}  // namespace

QWidget* get_file_downloads_view(shell::MainWindow& window) { return new FileDownloadsPage(window); }

FileDownloadsPage::FileDownloadsPage(shell::MainWindow& window)
    : m_window(window),
      // In QUrl's own spelling, so that resolved targets compare with it.
      m_base_url(QUrl(qs(core::settings().base_url)).toString(QUrl::FullyEncoded)),
      m_url(m_base_url)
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
    new material::FlowLayout(m_breadcrumbs, 2);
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
    m_status->setWordWrap(true);
    status_row->addWidget(m_status, 1);
    column->addLayout(status_row);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list_widget = new QWidget(scroll);
    list_widget->setObjectName(QStringLiteral("rows"));
    m_list = new QVBoxLayout(list_widget);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    m_list->addStretch();
    scroll->setWidget(list_widget);
    column->addWidget(scroll, 1);

    build_easter_egg_dialog();

    m_search_timer.setSingleShot(true);
    m_search_timer.setInterval(kSearchDelayMs);
    connect(&m_search_timer, &QTimer::timeout, this, [this] { apply_search_filter(m_search_text); });

    refresh_delete_button();
    build_breadcrumbs();
    QTimer::singleShot(0, this, [this] { navigate_to(m_base_url); });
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
        // The icon and the text lie on top of the button, so they must let the mouse through or
        // clicks on them would not press it.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Children of a button draw with its ButtonText role unless told otherwise.
        w->setForegroundRole(QPalette::WindowText);
        content->addWidget(w);
    }
    // The button has no text of its own, and its own size hint ignores the inner layout. The width
    // is taken from that layout, including the 16-pixel margins on both sides.
    m_clear_button->setMinimumWidth(content->sizeHint().width());
    connect(m_clear_button, &QPushButton::clicked, this, &FileDownloadsPage::confirm_delete);
    row->addWidget(m_clear_button);
    row->addSpacing(10);

    auto* refresh = make_icon_button(mi("refresh"), 24, grey(400), header);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    // Refreshing is a full navigation to the current folder, so it also empties the search field.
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
    // Created once per page with the window as parent and opened again on each trigger. That
    // parent is why the destructor has to delete it explicitly.
    m_easter_egg = make_easter_egg_dialog(&m_window, qs(core::get_resource_path(kEasterEggGif)));
}

void FileDownloadsPage::set_status(const QString& text, const QColor& color)
{
    m_status->setText(text);
    style_text(m_status, 12, color, false);
}

void FileDownloadsPage::clear_list()
{
    while (m_list->count() > 1) {   // the stretch at the end stays
        QLayoutItem* item = m_list->takeAt(0);
        delete item->widget();
        delete item;
    }
}

void FileDownloadsPage::navigate_to(const QString& url)
{
    m_search_timer.stop();
    {
        QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    m_url = url;
    m_current_rows.clear();
    build_breadcrumbs();
    clear_list();
    m_loading_ring->show();
    set_status(QStringLiteral("Loading..."), grey(400));

    const std::uint64_t generation = ++m_listing_generation;
    QPointer<FileDownloadsPage> self(this);
    run_async(
        WorkKind::lookup, qApp, [address = url.toStdString()] { return core::fetch_listing(address); },
        [self, generation](core::ListingResult result) {
            if (self && generation == self->m_listing_generation)
                self->show_listing(result);
        });
}

void FileDownloadsPage::show_listing(const core::ListingResult& result)
{
    m_loading_ring->hide();
    if (!result.ok) {
        set_status(QStringLiteral("Failed to load listing: ") + qs(result.error), red_accent_400());
        return;
    }
    if (result.entries.empty()) {
        auto* empty = make_text(QStringLiteral("This folder is empty."), 14, grey(500));
        QFont f = empty->font();
        f.setItalic(true);
        empty->setFont(f);
        m_list->insertWidget(m_list->count() - 1, empty);
        set_status(QString(), grey(400));
        return;
    }
    for (const auto& entry : result.entries) {
        QWidget* row = build_row(entry);
        m_list->insertWidget(m_list->count() - 1, row);
        m_current_rows.emplace_back(qs(entry.name), row);
    }
    set_status(QString::number(m_current_rows.size()) + QStringLiteral(" item(s)"), grey(400));
}

// Rebuilds the path from the part of m_url after the base. For "tools/drivers/" the crumbs are
// Home, tools and drivers; the last is the current folder, drawn in white with a plain arrow
// cursor and no click handler.
void FileDownloadsPage::build_breadcrumbs()
{
    auto* flow = m_breadcrumbs->layout();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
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
    // At the base there are no pieces, so Home itself is the current, inactive crumb.
    add_crumb(QStringLiteral("Home"), m_base_url, pieces.isEmpty());
    for (int i = 0; i < pieces.size(); ++i) {
        flow->addWidget(make_icon_label(mi("chevron_right"), 16, grey(600), m_breadcrumbs));
        // The address grows from the raw pieces, while only the label is decoded. Using the
        // decoded label here could produce an address the server does not know.
        target += pieces[i] + QLatin1Char('/');
        add_crumb(qs(core::decode_html_references(pieces[i].toStdString())), target, i == pieces.size() - 1);
    }
}

QWidget* FileDownloadsPage::build_row(const core::ListingEntry& entry)
{
    auto* card = new ClickableCard;
    card->setObjectName(QStringLiteral("row"));
    card->setProperty("entry_name", qs(entry.name));
    card->setColors(with_opacity(Qt::white, 0.05), Qt::transparent, 0);
    card->setRadius(10);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(16);
    row->addWidget(entry.is_dir ? make_icon_label(mi("folder"), 24, amber_400(), card)
                                : make_icon_label(core::file_icon_for(entry.name), 24, blue_200(), card));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = make_text(qs(entry.name), 15, on_surface(), false, card);
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    if (QString subtitle = subtitle_for(entry); !subtitle.isEmpty()) {
        auto* sub = make_text(subtitle, 11, grey(500), false, card);
        sub->setObjectName(QStringLiteral("subtitle"));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);

    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(0);
    auto* ring = new ProgressRing(18, 2, card);
    ring->setObjectName(QStringLiteral("rowRing"));
    ring->hide();
    trailing->addWidget(ring);
    QToolButton* button = entry.is_dir ? make_icon_button(mi("chevron_right"), 24, grey(400), card)
                                       : make_icon_button(mi("download"), 24, blue_accent_200(), card);
    button->setObjectName(QStringLiteral("trailing"));
    if (!entry.is_dir)
        button->setToolTip(QStringLiteral("Download & run"));
    trailing->addWidget(button);
    row->addLayout(trailing);

    auto click = [this, entry, button, ring] { on_row_clicked(entry, button, ring); };
    card->on_click = click;
    connect(button, &QToolButton::clicked, this, click);
    return card;
}

void FileDownloadsPage::on_row_clicked(const core::ListingEntry& entry, QToolButton* trailing_button,
                                       ProgressRing* progress_ring)
{
    if (!entry.is_dir && core::lower_name(entry.name) == core::EASTER_EGG_ENTRY) {
        trigger_easter_egg();
        return;
    }
    // The server's targets are outside input: only addresses under the base are followed.
    const QString target = QUrl(m_url).resolved(QUrl(qs(entry.href))).toString(QUrl::FullyEncoded);
    if (!target.startsWith(m_base_url))
        return;
    if (entry.is_dir) {
        QTimer::singleShot(0, this, [this, target] { navigate_to(target); });
        return;
    }
    QPointer<FileDownloadsPage> self(this);
    QPointer<QToolButton> button(trailing_button);
    QPointer<ProgressRing> ring(progress_ring);
    QTimer::singleShot(0, this, [self, entry, target, button, ring] {
        if (self)
            self->start_download(entry, target, button, ring);
    });
}

void FileDownloadsPage::start_download(const core::ListingEntry& entry, const QString& url,
                                       QToolButton* trailing_button, ProgressRing* progress_ring)
{
    const QString name = qs(entry.name);
    if (m_busy.count(name))
        return;
    m_busy.insert(name);
    QPointer<QToolButton> button(trailing_button);
    QPointer<ProgressRing> ring(progress_ring);
    if (button)
        button->hide();
    if (ring)
        ring->show();

    struct Outcome {
        bool ok = false;
        std::string error;
    };
    QPointer<FileDownloadsPage> self(this);
    // The work goes on when the page is left: the file is still opened, only
    // the messages are lost.
    auto work = [self, name = entry.name, address = url.toStdString()]() -> Outcome {
        const std::string dir = core::DOWNLOAD_DIR();
        std::string error;
        if (!core::ensure_directory(dir, &error))
            return {false, error};
        if (std::string problem = core::download_name_problem(name); !problem.empty())
            return {false, problem};
        const std::string dest = core::join_path(dir, name);
        auto result = core::download_file(address, dest);
        if (!result.ok)
            return {false, result.error};
        post_to(qApp, [self, name] {
            if (self)
                self->set_status(QStringLiteral("Downloaded ") + qs(name) + QStringLiteral(" \u2014 launching..."),
                                 green_400());
        });
        if (!platform::shell_open(dest, &error))
            return {false, error.empty() ? std::string("the file could not be opened") : error};
        return {true, {}};
    };
    run_async(WorkKind::transfer, qApp, std::move(work), [self, name, button, ring](Outcome outcome) {
        if (!self)
            return;
        if (!outcome.ok)
            self->set_status(QStringLiteral("Download failed (") + name + QStringLiteral("): ") + qs(outcome.error),
                             red_accent_400());
        self->m_busy.erase(name);
        if (ring)
            ring->hide();
        if (button)
            button->show();
        self->refresh_delete_button();
    });
}

// Each change restarts the 200 ms wait. Typing "iso" with 100 ms between the keys filters once,
// 200 ms after the "o".
void FileDownloadsPage::handle_search_change(const QString& text)
{
    m_search_timer.stop();
    m_search_text = text.toLower();
    m_search_timer.start();
}

// Applies the empty filter directly, without the typing delay. The signal is blocked so that
// clearing the field does not start the timer for a second run.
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
    int matches = 0;
    for (const auto& [name, row] : m_current_rows) {
        const bool visible = name.toLower().contains(search_term);
        row->setVisible(visible);
        matches += visible ? 1 : 0;
    }
    if (m_current_rows.empty())
        return;
    const QString count = QString::number(m_current_rows.size());
    set_status(search_term.isEmpty() ? count + QStringLiteral(" item(s)")
                                     : QString::number(matches) + QStringLiteral(" of ") + count +
                                           QStringLiteral(" item(s)"),
               grey(400));
}

void FileDownloadsPage::refresh_delete_button() { m_clear_button->setVisible(core::folder_has_files()); }

void FileDownloadsPage::confirm_delete()
{
    // The dialog belongs to the window and may outlast the page, so confirming it does nothing
    // once the page is gone. The deletion itself starts from the event loop, after the dialog's
    // handler has returned.
    QPointer<FileDownloadsPage> self(this);
    open_clear_downloads_dialog(&m_window, qs(core::DOWNLOAD_DIR()), [self] {
        if (self)
            QTimer::singleShot(0, self, [self] { self->do_delete(); });
    });
}

// The result goes to qApp, so the work does not depend on the page. The folder path is read before
// the work starts and copied into it.
void FileDownloadsPage::do_delete()
{
    QPointer<FileDownloadsPage> self(this);
    run_async(
        WorkKind::transfer, qApp,
        [dir = core::DOWNLOAD_DIR()] {
            std::error_code ec;
            // The error_code form reports file system errors through `ec` instead of throwing. A
            // folder that does not exist is not an error.
            std::filesystem::remove_all(core::to_path(dir), ec);
            if (ec)
                core::log_error("Failed to clear downloads folder: " + ec.message());
        },
        [self] {
            // Looks at the folder again and does not assume success: if files could not be
            // removed, the button stays visible.
            if (self)
                self->refresh_delete_button();
        });
}

void FileDownloadsPage::trigger_easter_egg()
{
    if (!m_easter_egg)
        return;
    // The dialog opens even when it holds no movie; only the animation is skipped.
    if (auto* movie = m_easter_egg->findChild<QMovie*>())
        movie->start();
    m_easter_egg->open();
}

}  // namespace voradoriva::ui::pages
