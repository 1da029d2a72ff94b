// Every destination on the rail as it first opens, named after its label (a
// new page needs nothing here), then the states of the pages and the footer's
// dialogs: the Domain Join's second tab, a running download, Clear Downloads'
// question, the easter egg, the customer and computer type dialogs.

#include "core/downloads.h"
#include "core/hudu_api_tool.h"
#include "core/settings.h"
#include "fake_server.h"
#include "file_downloads_rows.h"
#include "shots.h"
#include "support_env.h"
#include "ui/material/list_tile.h"
#include "ui/pages/file_downloads/file_downloads_page.h"
#include "ui/shell/customer/computer_type_button.h"
#include "ui/shell/customer/computer_type_dialog.h"
#include "ui/shell/customer/customer_button.h"
#include "ui/shell/customer/customer_dialog.h"
#include "ui/shell/customer/customer_services.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/nav_rail.h"

#include <QDialog>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <fstream>
#include <memory>

using namespace voradoriva;
using ui::shell::MainWindow;

namespace {

// In milliseconds. It replaces the 5 seconds the QTRY macros allow by default where a listing, a
// download or a search has to answer.
constexpr int kWait = 15000;
// The trailing "/" is required by FakeServer, which takes every folder path as what follows it.
const char* const kBase = "https://files.velmor.example/";
// The same name is the entry in the listing, the download that is held and the key of the row, so
// the three cannot drift apart.
const QString kIso = QStringLiteral("Windows11_24H2_x64.iso");

// "Useful Links" -> "page-useful-links"
QString page_shot_name(const QString& label)
{
    // Lower case first, since the pattern treats capitals as separators. The result has no ending,
    // because shots::save() adds ".png" and the folder of the size.
    QString slug = label.toLower();
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return QStringLiteral("page-") + slug;
}

// A private machine with a stored customer, a file server with a few folders,
// an earlier download, and the documentation service.
struct PagesEnv {
    // Stands first because the members below build their paths from it. Members are destroyed in
    // reverse order, so the folder also outlasts the overrides that point into it.
    test::TempDir dir;
    test::ScopedEnv programdata{"PROGRAMDATA", (dir / "ProgramData").string()};
    test::ScopedTempFolder temp{(dir / "Temp").string()};
    test::ScopedEnv shell_log{"VORADORIVA_SHELL_LOG", (dir / "shell.log").string()};
    // Copied while the members are initialised, before the constructor body changes the settings.
    core::Settings old_settings = core::settings();
    shots::FakeServer server{kBase};

    PagesEnv()
    {
        shots::write_customer(dir / "ProgramData");
        std::filesystem::create_directories(dir / "Temp");
        core::Settings s = old_settings;
        s.base_url = kBase;
        s.hudu_url = "https://docs.velmor.example";
        // The settings belong to the whole process, not to this object, so the destructor has to
        // put the old ones back for the groups that follow.
        core::set_settings(s);
        core::hudu().update_key("shots");
        // The empty path is the root. A folder is marked by its trailing "/" and has no size; the
        // sizes of files are plain text, shown as the server would print them.
        server.put_folder("", {{"Drivers/", ""},
                               {"Office/", ""},
                               {"Tools/", ""},
                               {"AnyDesk.exe", "5.2M"},
                               {"Firmware Notes.pdf", "812K"},
                               {"TeamViewer_Setup.exe", "74M"},
                               {"VoradoRiva.exe", "38M"},
                               {kIso.toStdString(), "5.6G"}});
        // Something downloaded earlier: Clear Downloads shows.
        const std::string folder = core::DOWNLOAD_DIR();
        std::filesystem::create_directories(folder);
        std::ofstream(std::filesystem::path(folder) / "AnyDesk.exe") << "earlier download";
    }
    // Runs before the members are destroyed, so the saved copy is still there to restore from.
    ~PagesEnv() { core::set_settings(old_settings); }
    // The easter egg and the quit question must not end the tool.
    const platform::Seam<std::function<void()>>::Override terminate{ui::shell::MainWindow::terminate_seam(), [] {}};
    // A copy would restore the settings a second time, possibly over newer ones.
    PagesEnv(const PagesEnv&) = delete;
    PagesEnv& operator=(const PagesEnv&) = delete;
};

// The window on the main layout at the rail's destination `index`.
bool open_page(MainWindow& window, int index)
{
    // The page is chosen before the window is shown, so the window first appears on it. The result
    // is false when the window is not exposed or did not get exactly the asked size, which would
    // put the picture in the wrong folder.
    window.mainLayout()->show_page(index);
    window.showScreen(window.mainLayout());
    return shots::show_at_size(window);
}

}  // namespace

// In each function the environment comes before the window, so the window is gone before the
// server and the overrides are taken down.
class PageShots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { shots::add_sizes(); }

    void rail_pages()
    {
        PagesEnv env;
        MainWindow window;
        QVERIFY(open_page(window, 0));
        ui::shell::NavRail* rail = window.mainLayout()->navRail();
        for (int i = 0; i < rail->count(); ++i) {
            // As the technician goes there: what a page leaves on the window goes with it.
            const QString name = page_shot_name(rail->destination(i).label);
            // The destinations are areas of one rail widget, not widgets to click by themselves,
            // so the click is aimed at the centre of the area.
            QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(i).center());
            // Without this check a click that missed would save the previous page under the new
            // name.
            QTRY_VERIFY2(rail->selectedIndex() == i, qPrintable(name));
            // The status ends in "item(s)" once the listing has arrived, which is a surer sign
            // than the few rounds of settle() below.
            if (i == ui::shell::MainLayout::kFileDownloadsIndex)
                QTRY_VERIFY2_WITH_TIMEOUT(test::status_of(window.mainLayout()->currentPage()).endsWith("item(s)"),
                                          qPrintable(name), kWait);
            shots::settle();
            // The name is known only at run time, while VR_SHOT wraps its name in QStringLiteral
            // and so needs a literal.
            QVERIFY2(shots::save(window.grab().toImage(), name), qPrintable(name));
        }
    }

    void domain_join_apply_tab()
    {
        PagesEnv env;
        MainWindow window;
        // Uses the page id as a rail index, so the ids must keep the order of the destinations.
        QVERIFY(open_page(window, static_cast<int>(ui::shell::PageId::domain_join)));
        auto* tabs = window.mainLayout()->currentPage()->findChild<QTabWidget*>(QStringLiteral("tabs"));
        QVERIFY(tabs);
        // Tabs count from zero, so this is the second one.
        tabs->setCurrentIndex(1);
        shots::settle();
        VR_SHOT_WINDOW(window, "page-domain-join-apply");
    }

    void file_downloads_states()
    {
        PagesEnv env;
        MainWindow window;
        QVERIFY(open_page(window, ui::shell::MainLayout::kFileDownloadsIndex));
        QWidget* page = window.mainLayout()->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(test::status_of(page).endsWith("item(s)"), kWait);

        // Must come before the click, or the download would arrive at once. The size needs the
        // 64-bit suffix, being above the 32-bit limit of 4'294'967'295, and agrees with the "5.6G"
        // in the listing.
        env.server.hold_download(kIso.toStdString(), 5'600'000'000ull);
        test::click_row(page, kIso);
        // Percent and bytes come first, speed and time left once known.
        QTRY_VERIFY_WITH_TIMEOUT(
            test::row_of(page, kIso).data(ui::pages::SubtitleRole).toString().contains(QStringLiteral(" left")), kWait);
        VR_SHOT_WINDOW(window, "file-downloads-running");
        auto* downloads = qobject_cast<ui::pages::FileDownloadsPage*>(page);
        QVERIFY(downloads);
        // The held download is ended by cancelling; release() is not called in this function.
        downloads->cancel_download(kIso);
        // The row has to be idle again, so that the following pictures do not show a download
        // under way.
        QTRY_VERIFY_WITH_TIMEOUT(!test::busy(page, kIso), kWait);
        shots::settle();

        // The button is there because PagesEnv has put an earlier download in the folder.
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("clearDownloads")), Qt::LeftButton);
        auto* clear = window.findChild<QDialog*>(QStringLiteral("clearDownloadsDialog"));
        QVERIFY(clear);
        VR_SHOT_DIALOG(window, clear, "clear-downloads-question");
        clear->close();

        downloads->trigger_easter_egg();
        auto* egg = window.findChild<QDialog*>(QStringLiteral("easterEgg"));
        QVERIFY(egg);
        auto* movie = egg->findChild<QMovie*>();
        // Passes at once when the dialog has no movie. With one it waits for the first frame,
        // since a grab before that would show an empty place.
        QTRY_VERIFY(!movie || !movie->currentPixmap().isNull());
        VR_SHOT_DIALOG(window, egg, "easter-egg");
        egg->close();
    }

    void customer_dialogs()
    {
        PagesEnv env;
        MainWindow window;
        QVERIFY(open_page(window, 0));
        ui::shell::customer::CustomerServices* services = window.mainLayout()->customerServices();
        QTest::mouseClick(services->customerButton(), Qt::LeftButton);
        ui::shell::customer::CustomerDialog* dialog = services->customerDialog();
        VR_SHOT_DIALOG(window, dialog, "customer-dialog");
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QTest::keyClicks(dialog->searchField(), QStringLiteral("Alpen"));
        // The count is exact: fewer or more than 3 results keep it waiting until the limit and
        // then fail the function.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->resultList()->findChildren<ui::material::ListTile*>().size(), 3, kWait);
        VR_SHOT_DIALOG(window, dialog, "customer-dialog-results");
        // Closed before the next click, so that the customer dialog is not in the way of the type
        // button.
        dialog->close_dialog();

        QTest::mouseClick(services->typeButton(), Qt::LeftButton);
        VR_SHOT_DIALOG(window, services->typeDialog(), "computer-type-dialog");
        services->typeDialog()->close();
    }
};

int voradoriva::shots::run_page_shots(int argc, char** argv)
{
    PageShots shots;
    return QTest::qExec(&shots, argc, argv);
}

#include "shots_pages.moc"
