// The file downloads page with a folder of 20,000 entries and with names that
// look like markup, from index pages made here and served by a fake client.
// The shell's open action is recorded (VORADORIVA_SHELL_LOG), not performed.

#include "core/downloads.h"
#include "core/resources.h"
#include "core/settings.h"
#include "file_downloads_rows.h"
#include "support_env.h"
#include "support_fakes.h"
#include "ui/pages/file_downloads/file_downloads_page.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace voradoriva;
using namespace voradoriva::test;
namespace fs = std::filesystem;

namespace {

constexpr int kWait = 15000;
constexpr int kEntries = 20000;
// The trailing slash counts: the fake server cuts off exactly this prefix, so the root becomes an
// empty path and other paths start without a slash.
const std::string kBase = "https://files.example.test/";

// Inserts its arguments as they are, so callers pass `href` already percent-encoded and `text`
// already escaped for HTML. The `alt` text marks the kind of entry: "[DIR]" for a folder, "[   ]"
// for a file.
std::string apache_row(const std::string& alt, const std::string& href, const std::string& text,
                       const std::string& size)
{
    return "<tr><td valign=\"top\"><img src=\"/icons/x.gif\" alt=\"" + alt + "\"></td><td><a href=\"" + href + "\">" +
           text + "</a></td><td align=\"right\">2024-05-02 10:15  </td><td align=\"right\">" + size +
           "</td><td>&nbsp;</td></tr>\n";
}

// Adds the parent row that comes first in an index. It must not count as an item: a page made with
// three rows shows "3 item(s)", and one made with none is an empty folder.
std::string index_page(const std::string& rows)
{
    return "<html><body><table><tr><th>Name</th></tr>\n" + apache_row("[PARENTDIR]", "/", "Parent Directory", "-") +
           rows + "</table></body></html>\n";
}

// Every tenth entry a folder, every seventh other one a "Setup" file: the
// last row in display order is the file "Setup 19999.exe".
struct LargeFolder {
    std::string page;
    int setup_matches = 0;
};

LargeFolder large_folder()
{
    LargeFolder folder;
    std::string rows;
    for (int i = 0; i < kEntries; ++i) {
        // Five digits and the terminator fit in eight bytes. The leading zeros make text order
        // equal to number order, so "00007" sorts before "00010".
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i);
        if (i % 10 == 0) {
            const std::string name = std::string("Dir ") + number;
            rows += apache_row("[DIR]", "Dir%20" + std::string(number) + "/", name + "/", "-");
            continue;
        }
        // Multiples of ten never get here. 19999 is 7 x 2857 and not a multiple of ten, so the
        // last entry is a "Setup" file.
        const bool setup = i % 7 == 0;
        const std::string name = (setup ? "Setup " : "file ") + std::string(number) + (setup ? ".exe" : ".txt");
        folder.setup_matches += setup ? 1 : 0;
        std::string href = name;
        // Only the first space is replaced, which is enough because each generated name has
        // exactly one: "Setup 19999.exe" becomes "Setup%2019999.exe".
        href.replace(href.find(' '), 1, "%20");
        rows += apache_row("[   ]", href, name, "1.2K");
    }
    folder.page = index_page(rows);
    return folder;
}

// Plays the client's side of a request: the response callback may refuse, which ends it without a
// body. Otherwise the body goes to the data callback if there is one, or into the response if not,
// so listings and downloads can share this function.
core::HttpResponse serve(const core::HttpRequest& request, const std::string& body)
{
    core::HttpResponse response = test::FakeHttp::answer(200);
    response.content_type = "text/html;charset=UTF-8";
    if (request.on_response && !request.on_response(200, response.content_type))
        return response;
    if (request.on_data)
        request.on_data(body.data(), body.size());
    else
        response.body = body;
    return response;
}

}  // namespace

class TestFileDownloadsLarge : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void largeFolderCountsSearchesAndOpensAFarRow();
    void serverNamesStayPlainText();
    void downloadOutlivesItsPage();

private:
    QWidget* open_page();
    std::vector<std::string> shell_log() const;

    LargeFolder m_folder;
    std::unique_ptr<test::ScopedFakeHttp> m_http;
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_large_root{false};  // the root holds the large folder, else three odd names
    std::unique_ptr<test::TempDir> m_tmp;
    std::unique_ptr<test::ScopedTempFolder> m_tmp_env;
    std::unique_ptr<test::ScopedEnv> m_shell_env;
    std::unique_ptr<ui::shell::MainWindow> m_window;
};

void TestFileDownloadsLarge::initTestCase()
{
    m_folder = large_folder();
    core::Settings s = core::settings();
    s.base_url = kBase;
    core::set_settings(s);
    core::set_resource_dir(std::string(VR_SOURCE_DIR) + "/data");
    ui::apply_dark_theme(*qApp);
}

void TestFileDownloadsLarge::init()
{
    m_tmp = std::make_unique<test::TempDir>();
    m_tmp_env = std::make_unique<test::ScopedTempFolder>(m_tmp->str());
    m_shell_env = std::make_unique<test::ScopedEnv>("VORADORIVA_SHELL_LOG", (m_tmp->path() / "shell.log").string());
    m_http = std::make_unique<test::ScopedFakeHttp>();
    m_http->fake.set_reply([this](const core::HttpRequest& request) {
        const std::string path = request.url.substr(kBase.size());
        if (path.empty() && m_large_root)
            return serve(request, m_folder.page);
        if (path.empty())
            return serve(request, index_page(apache_row("[DIR]", "R&amp;D/", "R&amp;D/", "-") +
                                             apache_row("[   ]", "%3Cb%3Ebold%3C%2Fb%3E.txt",
                                                        "&lt;b&gt;bold&lt;/b&gt;.txt", "12") +
                                             apache_row("[   ]", "held.bin", "held.bin", "3")));
        if (path == "R&D/")
            return serve(request, index_page({}));
        if (path == "held.bin")
            while (m_hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return serve(request, "content of " + path);
    });
    m_window = std::make_unique<ui::shell::MainWindow>();
    m_window->resize(1000, 700);
    m_window->show();
}

// The hold must end first, or a worker stuck in the reply would make the wait below endless. The
// temporary folder goes last, as a download may write to it until its worker ends.
void TestFileDownloadsLarge::cleanup()
{
    m_hold = false;
    m_large_root = false;
    m_window.reset();
    // Downloads still running hold the fake; let them end before it goes.
    ui::wait_for_workers();
    m_http.reset();
    m_shell_env.reset();
    m_tmp_env.reset();
    m_tmp.reset();
}

// Not part of init(), because opening a page requests the root listing and a test must first
// choose which root is served.
QWidget* TestFileDownloadsLarge::open_page()
{
    QWidget* page = ui::pages::get_file_downloads_view(*m_window);
    m_window->showScreen(page);
    return page;
}

std::vector<std::string> TestFileDownloadsLarge::shell_log() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_tmp->path() / "shell.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void TestFileDownloadsLarge::largeFolderCountsSearchesAndOpensAFarRow()
{
    m_large_root = true;
    QWidget* page = open_page();
    QTRY_COMPARE_WITH_TIMEOUT(status_of(page), QStringLiteral("20000 item(s)"), kWait);
    // The model has to report all entries at once, not just those scrolled into view.
    QCOMPARE(list_of(page)->model()->rowCount(), kEntries);

    auto* search = page->findChild<QLineEdit*>(QStringLiteral("search"));
    QTest::keyClicks(search, QStringLiteral("SETUP 1"));
    // The expected count is worked out by the same rule that built the folder. "SETUP 1" matches,
    // in any case, the files numbered from 10000 up: 10003 counts as a multiple of 7, while 10010
    // is a folder. That makes "1286 of 20000 item(s)".
    QTRY_COMPARE_WITH_TIMEOUT(status_of(page), QStringLiteral("%1 of 20000 item(s)").arg([this] {
        int n = 0;
        for (int i = 10000; i < kEntries; ++i)
            n += i % 10 != 0 && i % 7 == 0 ? 1 : 0;
        return n;
    }()),
                              kWait);
    search->clear();
    QTRY_COMPARE_WITH_TIMEOUT(status_of(page), QStringLiteral("20000 item(s)"), kWait);
    QCOMPARE(list_of(page)->model()->rowCount(), kEntries);

    // The last row of all, reached by scrolling, downloads its own file.
    const QAbstractItemModel* rows = list_of(page)->model();
    QCOMPARE(rows->index(kEntries - 1, 0).data().toString(), QStringLiteral("Setup 19999.exe"));
    click_row(page, QStringLiteral("Setup 19999.exe"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(page), QStringLiteral("Downloaded Setup 19999.exe \u2014 launching..."), kWait);
    // The request must use the address from the index page with its "%20", while the saved file
    // has the decoded name with a space.
    QCOMPARE(m_http->fake.requests().back().url, kBase + "Setup%2019999.exe");
    const std::string dest = (fs::path(core::DOWNLOAD_DIR()) / "Setup 19999.exe").string();
    QTRY_VERIFY_WITH_TIMEOUT(shell_log() == std::vector<std::string>{dest}, kWait);
}

void TestFileDownloadsLarge::serverNamesStayPlainText()
{
    QWidget* page = open_page();
    QTRY_COMPARE_WITH_TIMEOUT(status_of(page), QStringLiteral("3 item(s)"), kWait);
    const QAbstractItemModel* rows = list_of(page)->model();
    // Folders come first, so "R&D" is row 0. The escapes are decoded and the trailing slash is
    // dropped.
    QCOMPARE(rows->index(0, 0).data().toString(), QStringLiteral("R&D"));
    QCOMPARE(rows->index(1, 0).data().toString(), QStringLiteral("<b>bold</b>.txt"));

    // A refused download (the name holds a "/") names the file in the status line, as text.
    click_row(page, QStringLiteral("<b>bold</b>.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(status_of(page).startsWith(QStringLiteral("Download failed (<b>bold</b>.txt): ")), kWait);
    // With automatic format detection a label could render "<b>" as bold type instead of showing
    // it.
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("status"))->textFormat(), Qt::PlainText);

    // The trail shows the folder "R&D" with its "&", not as a shortcut.
    click_row(page, QStringLiteral("R&D"));
    QTRY_COMPARE_WITH_TIMEOUT(status_of(page), QString(), kWait);
    auto* crumb = page->findChildren<QPushButton*>(QStringLiteral("crumb")).last();
    // In button text a single "&" marks the next letter as a shortcut, so a literal one must be
    // doubled. The second check proves that no shortcut is left.
    QCOMPARE(crumb->text(), QStringLiteral("R&&D"));
    QVERIFY(QKeySequence::mnemonic(crumb->text()).isEmpty());
}

void TestFileDownloadsLarge::downloadOutlivesItsPage()
{
    QWidget* first = open_page();
    QTRY_COMPARE_WITH_TIMEOUT(status_of(first), QStringLiteral("3 item(s)"), kWait);
    // Set before the click, so the reply can't finish before the busy state has been seen.
    m_hold = true;
    click_row(first, QStringLiteral("held.bin"));
    QTRY_VERIFY(row_of(first, QStringLiteral("held.bin")).data(ui::pages::BusyRole).toBool());

    // The page is left and built again: the running download still shows as busy there.
    delete first;
    // The busy state has to come from the window, whose state() holds downloads_busy, as nothing
    // of the first page is left.
    QWidget* again = open_page();
    QTRY_COMPARE_WITH_TIMEOUT(status_of(again), QStringLiteral("3 item(s)"), kWait);
    QVERIFY(row_of(again, QStringLiteral("held.bin")).data(ui::pages::BusyRole).toBool());
    click_row(again, QStringLiteral("held.bin"));
    QTest::qWait(200);
    // Counts exact matches, since the requests also include the listings of both pages. The click
    // on the new page must not have added a second download.
    std::size_t held_requests = 0;
    for (const auto& r : m_http->fake.requests())
        held_requests += r.url == kBase + "held.bin" ? 1 : 0;
    QCOMPARE(held_requests, std::size_t(1));

    // When it ends the file is opened and the row is idle again.
    m_hold = false;
    const std::string dest = (fs::path(core::DOWNLOAD_DIR()) / "held.bin").string();
    // The launch must still happen, and only once, although the page that started the download no
    // longer exists.
    QTRY_VERIFY_WITH_TIMEOUT(shell_log() == std::vector<std::string>{dest}, kWait);
    QTRY_VERIFY(!row_of(again, QStringLiteral("held.bin")).data(ui::pages::BusyRole).toBool());
    // The entry must also leave the window's shared state, or a later page would show the file as
    // busy forever.
    QVERIFY(m_window->state().downloads_busy.empty());
}

QTEST_MAIN(TestFileDownloadsLarge)
#include "tst_file_downloads_large.moc"
