// Writes the screenshots under docs/screenshots (tools/screenshots.sh builds
// and runs this). Each private slot brings up one screen, or one sequence of a
// screen, in the surroundings the UI tests use, and saves what a technician
// would see. Every destination on the rail is shot as it first opens, named
// after its label, so a new page needs nothing here; a screen that needs a
// state first (a dialog, a run, a filled form) is one more slot.

#include "core/deployment_tasks.h"
#include "core/file_io.h"
#include "support_env.h"
#include "tst_deployment_fixture.h"
#include "tst_shell_fakes.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/nav_rail.h"
#include "ui/shell/start_screens.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace voradoriva;
using ui::shell::MainLayout;
using ui::shell::MainWindow;

namespace {

// "Useful Links" -> "page-useful-links.png"
QString page_file_name(const QString& label)
{
    // Lower-casing comes first, because the pattern in the next step keeps just a-z and 0-9 and
    // would turn each capital into a dash.
    QString slug = label.toLower();
    // The "+" folds a run of other characters into one dash: "Tools & Links" gives "tools-links",
    // not "tools---links". Labels must differ in letters or digits, since two that differ in
    // punctuation alone end up as one file.
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return QStringLiteral("page-%1.png").arg(slug);
}

// The window as it stands with a dialog centred over it behind the modal scrim.
QImage over_window(QWidget& window, QWidget& dialog)
{
    // grab() draws a widget and its children but not a separate top-level window, so the dialog
    // has to be grabbed by itself and painted in.
    QImage image = window.grab().toImage();
    QPainter p(&image);
    // Alpha 120 of 255 leaves about 53 percent of the window's brightness. The scrim is painted
    // before the dialog, which would otherwise be dimmed too.
    p.fillRect(image.rect(), QColor(0, 0, 0, 120));
    const QImage d = dialog.grab().toImage();
    // A 400x300 dialog over a 1280x800 window lands at (440, 250). One larger than the window gets
    // a negative offset and is cropped on both sides.
    p.drawImage((image.width() - d.width()) / 2, (image.height() - d.height()) / 2, d);
    return image;
}

// A stored customer, so the footer shows what it shows on a technician's PC.
void write_customer(const test::TempDir& programdata)
{
    // Makes missing parents as well and does nothing when the folder is already there; writing the
    // file needs it to exist.
    std::filesystem::create_directories(programdata / "VoradoRiva");
    test::write_text(programdata / "VoradoRiva" / "velmor_config.json",
                     R"({"customer_id": "42", "customer_name": "Bäckerei Müller GmbH", "computer_type": "PC"})");
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Each builds its own environment
// and window, so the slots share nothing but the folder and the two variables set in
// initTestCase(). The environment is declared before the window and therefore outlives it.
class Screenshots : public QObject {
    Q_OBJECT

    QString m_dir;
    // Both overrides are members because locals of initTestCase() would end with that function,
    // before the first screen is built.
    std::unique_ptr<test::ScopedEnv> m_computer;
    std::unique_ptr<test::ScopedEnv> m_user;

    // QVERIFY2 returns from the function it stands in, here save() itself. After a failed write
    // the calling slot goes on to its next picture, yet Qt Test still counts the slot as failed.
    void save(const QImage& image, const QString& name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QVERIFY2(image.save(path), qPrintable(path));
        std::printf("wrote %s\n", qPrintable(path));
    }

    // As in save(), a failed check leaves just this helper; the slot carries on and is marked as
    // failed.
    void show(MainWindow& window)
    {
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

private slots:
    // Qt Test calls this once before the other slots and runs none of them when a check in it
    // fails, so no screen is brought up without a folder to save to.
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("VR_SHOTS_DIR");
        QVERIFY2(!m_dir.isEmpty(), "VR_SHOTS_DIR names the folder for the PNG files");
        QVERIFY(QDir().mkpath(m_dir));
        ui::apply_dark_theme(*qApp);
        m_computer = std::make_unique<test::ScopedEnv>("COMPUTERNAME", std::string("PC-7"));
        m_user = std::make_unique<test::ScopedEnv>("USERNAME", std::string("tech"));
    }

    // One window passes through all the states in turn, and the login dialog stays open for its
    // three pictures, so each state builds on the one before and the order matters.
    void gate_screens()
    {
        test::GateTestEnv env;
        write_customer(env.dir);
        MainWindow window;
        show(window);
        // No screen has been asked for yet, so this is what the window shows by itself at the
        // start.
        save(window.grab().toImage(), QStringLiteral("loading.png"));

        window.showScreen(window.offlineScreen());
        window.offlineScreen()->showError(QStringLiteral("Connection failed. Please connect manually."));
        save(window.grab().toImage(), QStringLiteral("offline.png"));

        ui::shell::LoginDialog* login = window.loginDialog();
        // Takes away the offline screen of the previous picture, which would otherwise stand
        // behind the login dialog.
        window.clearScreen();
        login->reset_otp_dialog();
        login->open_dialog();
        QVERIFY(QTest::qWaitForWindowExposed(login));
        save(over_window(window, *login), QStringLiteral("login.png"));
        login->set_otp_error(QString::fromLatin1(ui::shell::OTP_INCOMPLETE_MESSAGE));
        save(over_window(window, *login), QStringLiteral("login-error.png"));
        login->run_otp_lockout(30);
        // Taken straight after the lockout of 30 starts, while it is still in force.
        save(over_window(window, *login), QStringLiteral("login-locked.png"));
        login->done(0);
    }

    void rail_pages()
    {
        test::GateTestEnv env;
        write_customer(env.dir);
        MainWindow window;
        window.mainLayout()->show_page(0);
        window.showScreen(window.mainLayout());
        show(window);
        ui::shell::NavRail* rail = window.mainLayout()->navRail();
        // The bound comes from the rail itself, and the same index selects the page and its label,
        // so both must keep one order.
        for (int i = 0; i < rail->count(); ++i) {
            window.mainLayout()->show_page(i);
            QTest::qWait(100);  // let the page's first look-ups answer
            save(window.grab().toImage(), page_file_name(rail->destination(i).label));
        }
        window.mainLayout()->open_about_dialog();
        QVERIFY(QTest::qWaitForWindowExposed(window.mainLayout()->aboutDialog()));
        // Saved by itself, without the window and scrim that over_window() adds for the login
        // dialog.
        save(window.mainLayout()->aboutDialog()->grab().toImage(), QStringLiteral("about.png"));
    }

    void deployment_selection()
    {
        test::DeploymentEnv env;
        env.write_config({{"customer_id", "42"}, {"computer_type", "PC"}});
        test::DeploymentWindow w;
        w.key(Qt::Key_F4);
        QTest::qWait(100);
        save(w.window.grab().toImage(), QStringLiteral("deployment-selection.png"));
        QTest::keyClicks(w.selection().searchField(), "clear");
        QTest::qWait(400);
        save(w.window.grab().toImage(), QStringLiteral("deployment-search.png"));
        QTest::mouseClick(w.selection().clearButton(), Qt::LeftButton);
        w.key(Qt::Key_Return, Qt::ControlModifier);
        // The dialog is polled for because the key press need not open it at once; only then is
        // there a window whose exposure can be awaited.
        QTRY_VERIFY(w.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(w.dialog()));
        save(w.dialog()->grab().toImage(), QStringLiteral("deployment-confirm.png"));
    }

    void deployment_progress()
    {
        const std::string chrome = R"(scripts\bat\installChrome.bat)";
        const std::string help = R"(scripts\bat\installVelmorHelp.bat)";
        test::DeploymentEnv env;
        env.write_config({{"customer_id", "42"}, {"computer_type", "PC"}});
        env.write_script(R"(scripts\bat\prepareDeployment.bat)",
                         {"print", "Preparing the machine", "print", "Power plan set", "exit", "0"});
        env.write_script(chrome, {"print", "Downloading Google Chrome", "cr", "3", "50", "print", "Installer started",
                                  "eprint", "Installer failed: 0x80070643", "exit", "1"});
        // No "exit" follows "hang", so this step stays unfinished until it is skipped below. That
        // gives the running picture a moment that cannot slip by.
        env.write_script(help, {"print", "Installing VelmorHelp ...", "hang"});
        env.restore_points(true);
        env.write_script(core::RESTORE_POINT_SCRIPT_ID,
                         {"print", "Restore point: VoradoRiva deployment 2025-06-30 10:00", "print",
                          "Sequence number: 12", "exit", "0"});
        test::DeploymentWindow w;
        w.start_run({chrome, help, R"(scripts\bat\disableFastBoot.bat)", R"(scripts\bat\disableWidgets.bat)"});
        auto& screen = *w.progress();
        // The row may not exist yet, hence the null test before its output is read. The number
        // depends on the steps that run before VelmorHelp, so a change to their order or count
        // moves it.
        QTRY_VERIFY(screen.row(3) && screen.row(3)->output()->toPlainText().contains("VelmorHelp"));
        QTest::qWait(200);
        save(w.window.grab().toImage(), QStringLiteral("deployment-progress-running.png"));
        // Skipping ends the hanging step; without it the run would never reach the end dialog
        // awaited next.
        QTest::mouseClick(screen.skipButton(), Qt::LeftButton);
        test::PageDialog* dialog = w.wait_for_end_dialog();
        // Stops here when no dialog came, before the pointer is used.
        QVERIFY(dialog);
        QTest::qWait(200);
        save(w.window.grab().toImage(), QStringLiteral("deployment-progress-finished.png"));
        save(dialog->grab().toImage(), QStringLiteral("deployment-reboot-dialog.png"));
        QTest::mouseClick(dialog->action("No, I'll do it later"), Qt::LeftButton);
    }
};

// Supplies main(), which creates the application and runs the slots. The .moc include below is
// needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(Screenshots)
#include "screenshots.moc"
