// The file downloads page against the server kit's Apache. The shell's open
// action is recorded (VORADORIVA_SHELL_LOG), not performed.

#include "core/downloads.h"
#include "core/resources.h"
#include "core/settings.h"
#include "file_downloads_rows.h"
#include "net/curl_http.h"
#include "platform/taskbar_progress.h"
#include "support_env.h"
#include "support_fakes.h"
#include "support_kit.h"
#include "ui/material/widgets.h"
#include "ui/pages/file_downloads/file_downloads_page.h"
#include "ui/pages/file_downloads/file_list_view.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace voradoriva;
using namespace voradoriva::test;
namespace fs = std::filesystem;

namespace {

// Milliseconds. This is an upper limit: the polling macros go on as soon as their condition holds,
// so a large value costs time only when a test fails.
constexpr int kWait = 15000;

// Reads the trail in layout order as plain texts. Buttons give their caption and every other item
// gives ">", so one level below the start reads Home, >, Tools%20A.
QStringList crumbs_of(QWidget* page)
{
    QStringList crumbs;
    auto* trail = page->findChild<QWidget*>(QStringLiteral("breadcrumbs"));
    for (int i = 0; i < trail->layout()->count(); ++i) {
        QWidget* w = trail->layout()->itemAt(i)->widget();
        if (auto* crumb = qobject_cast<QPushButton*>(w))
            crumbs << crumb->text();
        else
            crumbs << QStringLiteral(">");
    }
    return crumbs;
}

}  // namespace

// The page talks through HoldingClient, which wraps the real client, to a server on this machine.
// Holding a request freezes a listing or a download at a known point, so the tests can look at
// states that would otherwise pass too quickly. Server and client live for the whole run; the
// folders, variables and window are new for each test.
class TestFileDownloads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void trailKeepsPercentEscapes();
    void searchIsDelayedAndCaseInsensitive();
    void secondClickOnRunningDownloadDoesNothing();
    void runningDownloadShowsProgressAndCancels();
    void keyboardCancelsAndTheTaskbarShowsTheDownload();
    void clearDownloadsFollowsTheFolder();
    void fileThatCannotBeOpenedSaysItArrived();
    void programFileShowsTheDialogFolderOpens();
    void refusedNameAndFailedListing();
    void openFailureSaysTheFileIsThere();
    void olderListingNeverOverwritesNewer();
    void theRestOfADoubleClickOpensNothing();

private:
    QString base() const { return QString::fromStdString(m_kit->base_url()) + QStringLiteral("ui/"); }
    std::vector<std::string> shell_log() const;

    test::kit::Instance m_kit;
    // m_client keeps using this object, so it is declared first and destroyed last.
    std::unique_ptr<net::CurlHttpClient> m_real;
    std::unique_ptr<test::HoldingClient> m_client;
    // Everything a test downloads or records lies below this folder. It is new for each test, so
    // the download folder and the shell log start out empty.
    std::unique_ptr<test::TempDir> m_tmp;
    std::unique_ptr<test::ScopedTempFolder> m_tmp_env;
    // An elevated run (every run under Wine) downloads into the data folder.
    std::unique_ptr<test::ScopedEnv> m_programdata_env;
    std::unique_ptr<test::ScopedEnv> m_shell_env;
    std::unique_ptr<ui::shell::MainWindow> m_window;
    // Not deleted in cleanup(), which just resets the window. It is replaced in init() for each
    // test.
    QWidget* m_page = nullptr;
};

void TestFileDownloads::initTestCase()
{
    if (auto why = test::kit::unavailable())
        QSKIP(("server kit unavailable: " + *why).c_str());
    QVERIFY2(m_kit.start(), m_kit.error().c_str());
    // The top level ends up with five files and, together with the folder made below, four
    // folders: the "9 item(s)" that many tests wait for. Adding an entry there changes those
    // counts. Each file contains its own path, so a download can be recognised by its bytes.
    for (const char* f :
         {"ui/A & B.txt", "ui/a:b.txt", "ui/setup.exe", "ui/VoradoRiva.exe", "ui/big.bin", "ui/Tools A/inside.txt",
          "ui/Tools/VoradoRiva.exe/x.txt", "ui/Tools/Invoice\u202Efdp.exe", "ui/Slow/late.txt"})
        test::kit::put_file(*m_kit, f, std::string("content of ") + f);
    test::kit::put_folder(*m_kit, "ui/empty");
    // 3 * 1024 * 1024 bytes, which the page shows as 3.0 MB. That is large enough for a transfer
    // to be caught halfway.
    test::kit::put_file(*m_kit, "ui/Slow/large.iso", std::string(3 * 1024 * 1024, 'x'));

    m_real = std::make_unique<net::CurlHttpClient>(m_kit->ca_file());
    m_client = std::make_unique<test::HoldingClient>(*m_real);
    // The core gets a bare pointer, so cleanupTestCase() takes it back before the client is
    // destroyed.
    core::set_http_client(m_client.get());
    // Works on a copy, so that the base address changes and every other setting stays as it was.
    core::Settings s = core::settings();
    s.base_url = base().toStdString();
    core::set_settings(s);
    core::set_resource_dir(std::string(VR_SOURCE_DIR) + "/data");
    ui::apply_dark_theme(*qApp);
}

void TestFileDownloads::cleanupTestCase()
{
    core::set_http_client(nullptr);
    m_client.reset();
    m_kit.stop();
}

void TestFileDownloads::init()
{
    // The folder and the variables come before the window, so the page finds them from its first
    // moment.
    m_tmp = std::make_unique<test::TempDir>();
    m_tmp_env = std::make_unique<test::ScopedTempFolder>(m_tmp->str());
    m_programdata_env = std::make_unique<test::ScopedEnv>("PROGRAMDATA", (m_tmp->path() / "ProgramData").string());
    m_shell_env = std::make_unique<test::ScopedEnv>("VORADORIVA_SHELL_LOG", (m_tmp->path() / "shell.log").string());
    m_window = std::make_unique<ui::shell::MainWindow>();
    m_page = ui::pages::get_file_downloads_view(*m_window);
    m_window->showScreen(m_page);
    m_window->show();
    // Every test starts with the top listing fully loaded and need not wait for it again.
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("9 item(s)"), kWait);
}

void TestFileDownloads::cleanup()
{
    // A test that failed halfway may have left a request on hold. It is let go first so that it
    // can end before the window and the folders disappear.
    m_client->release();
    m_window.reset();
    m_shell_env.reset();
    m_programdata_env.reset();
    m_tmp_env.reset();
    m_tmp.reset();
}

// One entry per opened path, in order. A missing log gives an empty list, which the tests read as
// "nothing was opened".
std::vector<std::string> TestFileDownloads::shell_log() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_tmp->path() / "shell.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void TestFileDownloads::trailKeepsPercentEscapes()
{
    // Folders come before files, and upper and lower case make no difference to the order within
    // each group.
    QCOMPARE(row_names(m_page, false), (QStringList{"empty", "Slow", "Tools", "Tools A", "A & B.txt", "a:b.txt",
                                                    "big.bin", "setup.exe", "VoradoRiva.exe"}));
    QCOMPARE(crumbs_of(m_page), QStringList{"Home"});
    click_row(m_page, QStringLiteral("Tools A"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("1 item(s)"), kWait);
    // The row showed "Tools A", while the trail keeps the escaped form from the address.
    QCOMPARE(crumbs_of(m_page), (QStringList{"Home", ">", "Tools%20A"}));
    auto crumbs = m_page->findChildren<QPushButton*>(QStringLiteral("crumb"));
    QVERIFY(crumbs.last()->styleSheet().contains(QStringLiteral("bold")));
    // The chevron sits on the crumbs' text line.
    QApplication::processEvents();
    const auto* chevron = m_page->findChild<QWidget*>(QStringLiteral("breadcrumbs"))->findChild<QLabel*>();
    // One pixel of difference is allowed, because the centres of an odd and an even height cannot
    // match exactly.
    QVERIFY(qAbs(chevron->geometry().center().y() - crumbs.first()->geometry().center().y()) <= 1);

    // The last crumb is inert; the others lead back.
    QTest::mouseClick(crumbs.last(), Qt::LeftButton);
    QCOMPARE(status_of(m_page), QStringLiteral("1 item(s)"));
    QTest::mouseClick(crumbs.first(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("9 item(s)"), kWait);
    QCOMPARE(crumbs_of(m_page), QStringList{"Home"});
}

void TestFileDownloads::searchIsDelayedAndCaseInsensitive()
{
    auto* search = m_page->findChild<QLineEdit*>(QStringLiteral("search"));
    // Typed in capitals on purpose: setup.exe and VoradoRiva.exe must match all the same, two of
    // the nine.
    QTest::keyClicks(search, QStringLiteral("EXE"));
    QCOMPARE(row_names(m_page, true).size(), 9);  // not before the delay
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("2 of 9 item(s)"), kWait);
    QCOMPARE(row_names(m_page, true), (QStringList{"setup.exe", "VoradoRiva.exe"}));

    // Typing and clearing within the delay ends at the plain count.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    search->findChild<QAction*>(QStringLiteral("clearSearch"))->trigger();
    QCOMPARE(status_of(m_page), QStringLiteral("9 item(s)"));
    // A filter for "zzz" that was still pending after the clearing would take effect during this
    // wait and empty the list.
    QTest::qWait(400);
    QCOMPARE(status_of(m_page), QStringLiteral("9 item(s)"));
    QCOMPARE(row_names(m_page, true).size(), 9);

    // An empty folder keeps its empty status line.
    click_row(m_page, QStringLiteral("empty"));
    // Looks for the label by its text, and counts it only if the page would show it, since a
    // hidden label with that text may exist all the time.
    auto empty_message = [this] {
        for (auto* label : m_page->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("This folder is empty.") && label->isVisibleTo(m_page))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(empty_message(), kWait);
    QCOMPARE(status_of(m_page), QString());
    // A search in an empty folder must not bring up a count such as "0 of 0 item(s)".
    QTest::keyClicks(search, QStringLiteral("x"));
    QTest::qWait(400);
    QCOMPARE(status_of(m_page), QString());
}

void TestFileDownloads::secondClickOnRunningDownloadDoesNothing()
{
    auto* clear = m_page->findChild<QPushButton*>(QStringLiteral("clearDownloads"));
    QVERIFY(!clear->isVisible());
    m_client->hold("/ui/big.bin");
    click_row(m_page, QStringLiteral("big.bin"));
    // Once the request is held the download has certainly begun and cannot end, so the second
    // click is sure to meet a running one.
    QTRY_VERIFY_WITH_TIMEOUT(m_client->held(), kWait);
    QTRY_VERIFY(busy(m_page, QStringLiteral("big.bin")));

    click_row(m_page, QStringLiteral("big.bin"));
    // Leaves time for a second request to reach the client before the count is taken.
    QTest::qWait(300);
    QCOMPARE(m_client->requests_ending_with("/ui/big.bin"), 1);

    m_client->release();
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("Downloaded big.bin \u2014 launching..."), kWait);
    const std::string dest = (fs::path(core::DOWNLOAD_DIR()) / "big.bin").string();
    // The whole log is compared, so opening the file twice would fail just as opening none would.
    QTRY_VERIFY_WITH_TIMEOUT(shell_log() == std::vector<std::string>{dest}, kWait);
    QVERIFY(test::read_text(dest) == "content of ui/big.bin");
    QTRY_VERIFY(!busy(m_page, QStringLiteral("big.bin")));
    QVERIFY(clear->isVisible());
}

void TestFileDownloads::runningDownloadShowsProgressAndCancels()
{
    click_row(m_page, QStringLiteral("Slow"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("2 item(s)"), kWait);
    // Holds the transfer after its first bytes and not before them, so there is an amount and a
    // total length to show.
    m_client->hold("/ui/Slow/large.iso", test::HoldingClient::HoldAt::first_progress);
    click_row(m_page, QStringLiteral("large.iso"));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->held(), kWait);

    // The server declared the length: percent and bytes of the whole, then speed and time left once known.
    const QRegularExpression line(
        QStringLiteral("^\\d+% \u00b7 [\\d.]+ [KM]?B of 3\\.0 MB( \u00b7 .+/s \u00b7 .+ left)?$"));
    QTRY_VERIFY_WITH_TIMEOUT(
        line.match(row_of(m_page, QStringLiteral("large.iso")).data(ui::pages::SubtitleRole).toString()).hasMatch(),
        kWait);

    auto* rows = static_cast<ui::pages::FileListView*>(list_of(m_page));
    auto* delegate = static_cast<ui::pages::FileRowDelegate*>(rows->itemDelegate());
    // Cancel is no widget of its own: the delegate lays it out within the row. Its place is
    // therefore asked from the delegate, and the click goes to the list's viewport.
    const QPoint cancel = delegate->button_rect(rows->visualRect(row_of(m_page, QStringLiteral("large.iso")))).center();
    QCOMPARE(rows->tooltip_at(cancel), QStringLiteral("Cancel"));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, cancel);
    // The transfer goes on only after the click, so it meets the cancellation in the middle of the
    // file and not after its end.
    m_client->release();

    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("Download cancelled (large.iso)"), kWait);
    QTRY_VERIFY(!busy(m_page, QStringLiteral("large.iso")));
    // The part that had already arrived must be gone too, or the Clear button would appear for a
    // file nobody has.
    QVERIFY(!fs::exists(fs::path(core::DOWNLOAD_DIR()) / "large.iso"));
    QVERIFY(!core::folder_has_files());
    QVERIFY(!m_page->findChild<QPushButton*>(QStringLiteral("clearDownloads"))->isVisible());
    QVERIFY(shell_log().empty());
}

void TestFileDownloads::keyboardCancelsAndTheTaskbarShowsTheDownload()
{
    click_row(m_page, QStringLiteral("Slow"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("2 item(s)"), kWait);
    m_client->hold("/ui/Slow/large.iso", test::HoldingClient::HoldAt::first_progress);
    // The client counts over the whole run, and an earlier test may already have fetched this
    // file. Only the increase says something about this test.
    const int requests = m_client->requests_ending_with("/ui/Slow/large.iso");
    auto* rows = static_cast<ui::pages::FileListView*>(list_of(m_page));
    m_window->activateWindow();
    // Without an active window the list gets no keyboard focus and the keys below would go
    // nowhere.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    rows->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(rows->hasFocus());
    // Return acts on the current row, so the row is chosen before the key is sent.
    rows->setCurrentIndex(row_of(m_page, QStringLiteral("large.iso")));
    QTest::keyClick(rows, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_client->held(), kWait);
    QTRY_VERIFY(busy(m_page, QStringLiteral("large.iso")));

    // The button shows the share of the declared length that has arrived.
    const auto window = static_cast<std::uintptr_t>(m_window->winId());
    // The taskbar is given thousandths and not bytes: a quarter of the file would be 250 of 1000.
    // Held halfway, the value must stay below the total.
    QTRY_VERIFY_WITH_TIMEOUT(platform::last_taskbar_request().total == 1000, kWait);
    auto bar = platform::last_taskbar_request();
    QCOMPARE(bar.window, window);
    QCOMPARE(bar.state, platform::TaskbarState::normal);
    QVERIFY(bar.done < 1000);

    // Enter on the running row does not start it again; Tab reaches its
    // Cancel, Shift+Tab goes back, and Space on Cancel presses it.
    QTest::keyClick(rows, Qt::Key_Return);
    QTest::keyClick(rows, Qt::Key_Tab);
    QVERIFY(rows->hasFocus());
    // The list itself keeps the focus, because Cancel is only drawn within it. This property tells
    // whether the keys currently go to Cancel or to the row.
    QVERIFY(rows->property("cancelFocus").toBool());
    QTest::keyClick(rows, Qt::Key_Backtab);
    QVERIFY(!rows->property("cancelFocus").toBool());
    QTest::keyClick(rows, Qt::Key_Tab);
    QTest::keyClick(rows, Qt::Key_Space);
    m_client->release();
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("Download cancelled (large.iso)"), kWait);
    // One more request than at the start: the second Return, sent while the download was running,
    // began nothing.
    QCOMPARE(m_client->requests_ending_with("/ui/Slow/large.iso"), requests + 1);
    QVERIFY(!fs::exists(fs::path(core::DOWNLOAD_DIR()) / "large.iso"));
    QTRY_VERIFY(!busy(m_page, QStringLiteral("large.iso")));
    // The progress must also leave the taskbar when a download ends by cancelling and not by
    // finishing.
    QCOMPARE(platform::last_taskbar_request().state, platform::TaskbarState::none);
    QVERIFY(shell_log().empty());
}

void TestFileDownloads::fileThatCannotBeOpenedSaysItArrived()
{
    // The open request cannot be recorded: the stand-in for a file nothing opens.
    test::ScopedEnv no_shell("VORADORIVA_SHELL_LOG", (m_tmp->path() / "missing" / "shell.log").string());
    click_row(m_page, QStringLiteral("setup.exe"));
    QTRY_COMPARE_WITH_TIMEOUT(
        status_of(m_page),
        QStringLiteral("Downloaded setup.exe, but it could not be opened: cannot record the open request"), kWait);
    QVERIFY(fs::exists(fs::path(core::DOWNLOAD_DIR()) / "setup.exe"));
}

void TestFileDownloads::clearDownloadsFollowsTheFolder()
{
    // Only a subfolder: hidden, also on a fresh visit.
    fs::create_directories(fs::path(core::DOWNLOAD_DIR()) / "sub");
    // A file inside a subfolder does not count for the button, which looks for files directly in
    // the download folder.
    test::write_text(fs::path(core::DOWNLOAD_DIR()) / "sub" / "deep.txt", "x");
    // The page from init() was made before the subfolder existed, so a new window and page stand
    // for the fresh visit.
    m_window = std::make_unique<ui::shell::MainWindow>();
    m_page = ui::pages::get_file_downloads_view(*m_window);
    m_window->showScreen(m_page);
    m_window->show();
    auto* clear = m_page->findChild<QPushButton*>(QStringLiteral("clearDownloads"));
    QVERIFY(!clear->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("9 item(s)"), kWait);
    // The page below the header stays where it is when the button comes and goes.
    const auto* trail = m_page->findChild<QWidget*>(QStringLiteral("breadcrumbs"));
    // The reference for the two comparisons below, taken while the button is hidden.
    const int trail_y = trail->y();

    click_row(m_page, QStringLiteral("setup.exe"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("Downloaded setup.exe \u2014 launching..."), kWait);
    QTRY_VERIFY(clear->isVisible());
    // Lets pending layout changes happen first; otherwise the old position would be compared with
    // itself.
    QApplication::processEvents();
    QCOMPARE(trail->y(), trail_y);

    QTest::mouseClick(clear, Qt::LeftButton);
    auto* dialog = m_window->findChild<QDialog*>(QStringLiteral("clearDownloadsDialog"));
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->findChild<QLabel*>() != nullptr);
    QPushButton* remove = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Delete"))
            remove = b;
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!clear->isVisible(), kWait);
    // The folder goes as a whole, along with the subfolder that had not been enough to show the
    // button.
    QVERIFY(!fs::exists(core::DOWNLOAD_DIR()));
    QApplication::processEvents();
    QCOMPARE(trail->y(), trail_y);
    // The word about the download goes with the file.
    QCOMPARE(status_of(m_page), QStringLiteral("9 item(s)"));
}

void TestFileDownloads::programFileShowsTheDialogFolderOpens()
{
    // The page creates the dialog together with itself and keeps it hidden, so it can be found
    // before the click.
    auto* dialog = m_window->findChild<QDialog*>(QStringLiteral("easterEgg"));
    QVERIFY(dialog && !dialog->isVisible());
    click_row(m_page, QStringLiteral("VoradoRiva.exe"));
    QTRY_VERIFY(dialog->isVisible());
    // Gives a wrongly started download the time to become visible in the two checks that follow.
    QTest::qWait(200);
    QCOMPARE(m_client->requests_ending_with("/VoradoRiva.exe"), 0);
    QVERIFY(!fs::exists(core::DOWNLOAD_DIR()));
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("...fine."))
            QTest::mouseClick(b, Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible());

    click_row(m_page, QStringLiteral("Tools"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("2 item(s)"), kWait);
    // A folder with the program's name is an ordinary folder. The dialog belongs to the file, so
    // this click must navigate.
    click_row(m_page, QStringLiteral("VoradoRiva.exe"));
    QTRY_COMPARE_WITH_TIMEOUT(crumbs_of(m_page).last(), QStringLiteral("VoradoRiva.exe"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(row_names(m_page, false), QStringList{"x.txt"}, kWait);
    QVERIFY(!dialog->isVisible());

    // Each page makes its own dialog and takes it away again.
    delete m_page;
    m_page = nullptr;
    QTRY_VERIFY(m_window->findChild<QDialog*>(QStringLiteral("easterEgg")) == nullptr);
}

void TestFileDownloads::refusedNameAndFailedListing()
{
    click_row(m_page, QStringLiteral("a:b.txt"));
    // Only the beginning is compared; the reason that follows is left open.
    QTRY_VERIFY_WITH_TIMEOUT(status_of(m_page).startsWith(QStringLiteral("Download failed (a:b.txt): ")), kWait);
    QVERIFY(shell_log().empty());
    QVERIFY(!busy(m_page, QStringLiteral("a:b.txt")));

    // A name that reorders its own display shows its controls and never runs.
    click_row(m_page, QStringLiteral("Tools"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("2 item(s)"), kWait);
    // The control character appears as readable text in the row, and the failure message must use
    // the same form.
    const QString shown = QStringLiteral("Invoice<U+202E>fdp.exe");
    click_row(m_page, shown);
    QTRY_VERIFY_WITH_TIMEOUT(status_of(m_page).startsWith("Download failed (" + shown + "): "), kWait);
    QVERIFY(shell_log().empty());
    // The name is refused before anything is asked of the server, so not even a request is
    // counted.
    QCOMPARE(m_client->requests_ending_with("fdp.exe"), 0);

    auto* page = static_cast<ui::pages::FileDownloadsPage*>(m_page);
    // No row leads to a folder that does not exist, so the page is sent there directly.
    page->navigate_to(base() + QStringLiteral("missing/"));
    QTRY_VERIFY_WITH_TIMEOUT(status_of(m_page).startsWith(QStringLiteral("Failed to load listing: 404")), kWait);
    // The trail names the folder that failed, which leaves Home as a way back, and no rows of the
    // previous listing remain.
    QCOMPARE(crumbs_of(m_page), (QStringList{"Home", ">", "missing"}));
    QVERIFY(row_names(m_page, false).isEmpty());
}

// The download worked and opening the file did not (here: the recording of
// the open request cannot be written): the description says so, and the
// file stays.
void TestFileDownloads::openFailureSaysTheFileIsThere()
{
    // The old setting is ended before the new one begins. A plain assignment would create the new
    // one first, and the end of the old one would then undo it.
    m_shell_env.reset();
    // The log path is now the folder itself, which cannot be opened as a file for writing.
    m_shell_env = std::make_unique<test::ScopedEnv>("VORADORIVA_SHELL_LOG", m_tmp->str());
    click_row(m_page, QStringLiteral("setup.exe"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page),
                              QStringLiteral("Downloaded setup.exe, but it could not be opened: "
                                             "cannot record the open request"),
                              kWait);
    QVERIFY(fs::exists(fs::path(core::DOWNLOAD_DIR()) / "setup.exe"));
}

void TestFileDownloads::olderListingNeverOverwritesNewer()
{
    m_client->hold("/ui/Slow/");
    click_row(m_page, QStringLiteral("Slow"));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->held(), kWait);
    // Trail and status change with the click, before the server has answered.
    QCOMPARE(status_of(m_page), QStringLiteral("Loading..."));
    QCOMPARE(crumbs_of(m_page), (QStringList{"Home", ">", "Slow"}));
    // Goes back while the listing of Slow is still on hold, so the newer request is answered
    // first.
    QTest::mouseClick(m_page->findChildren<QPushButton*>(QStringLiteral("crumb")).first(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("9 item(s)"), kWait);

    m_client->release();
    // Time for the late answer to arrive. It must change neither the status, the rows nor the
    // trail.
    QTest::qWait(500);
    QCOMPARE(status_of(m_page), QStringLiteral("9 item(s)"));
    QCOMPARE(row_names(m_page, false).size(), 9);
    QCOMPARE(crumbs_of(m_page), QStringList{"Home"});
}

// The second press of a double click lands on the listing the first click
// opened: neither it nor a press right after a listing appears is a click.
void TestFileDownloads::theRestOfADoubleClickOpensNothing()
{
    click_row(m_page, QStringLiteral("Tools A"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(m_page), QStringLiteral("1 item(s)"), kWait);
    QListView* list = list_of(m_page);
    const QRect tile = list->visualRect(row_of(m_page, QStringLiteral("inside.txt")));
    const QPoint inside(tile.left() + 20, tile.center().y() - 3);
    // Sent right after the listing appeared, while it still counts as settling, so this press must
    // be ignored.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inside);

    // From here on the settling time no longer explains an ignored press, so what follows tests
    // the double click by itself.
    QTRY_VERIFY(!list->property("settling").toBool());
    for (QEvent::Type type : {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // Sends what is left of a double click: its second press and the release, without the
        // first press on this list. On release the left button is no longer among those held down,
        // hence NoButton.
        QMouseEvent press(type, inside, list->viewport()->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonDblClick ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
    }
    QTest::qWait(300);
    // Covers both attempts, the early click and the rest of the double click.
    QCOMPARE(m_client->requests_ending_with("inside.txt"), 0);

    // An ordinary click must work again, which shows that presses are ignored for a moment and not
    // for good.
    click_row(m_page, QStringLiteral("inside.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(m_client->requests_ending_with("inside.txt"), 1, kWait);
}

QTEST_MAIN(TestFileDownloads)
#include "tst_file_downloads.moc"
