// The window's start-up outcomes, the lab Wi-Fi flow, the rail, the footer,
// the About dialog and the one way out.
#include "app/app_controller.h"
#include "app/qt_log.h"
#include "core/config_store.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/version.h"
#include "platform/environment.h"
#include "support_env.h"
#include "texts_check.h"
#include "tst_shell_fakes.h"
#include "ui/material/palette.h"
#include "ui/material/text_field.h"
#include "ui/material/widgets.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/customer/computer_type_button.h"
#include "ui/shell/customer/computer_type_dialog.h"
#include "ui/shell/customer/customer_button.h"
#include "ui/shell/customer/customer_dialog.h"
#include "ui/shell/customer/customer_services.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/nav_rail.h"
#include "ui/shell/quit_question.h"
#include "ui/shell/self_update_ui.h"
#include "ui/shell/start_screens.h"
#include "ui/shell/status_footer.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace voradoriva;
using namespace std::chrono_literals;
using ui::shell::MainLayout;
using ui::shell::MainWindow;

namespace {

// Builds a page that says which destination it is and counts the builds.
Q_LOGGING_CATEGORY(lcFonts, "qt.qpa.fonts")

struct CountingPages {
    // Indexed by destination and zeroed by the braces, so an entry of 0 proves that a page was
    // never built.
    std::array<int, MainLayout::kPageCount> builds{};

    // Replaces the builder of every destination. The lambdas keep this object's address, so it
    // must stay alive and in place while the layout can still build pages. A later
    // setPageBuilder() for one index takes over that page, as some tests do.
    void install(MainLayout& layout)
    {
        for (int i = 0; i < MainLayout::kPageCount; ++i)
            layout.setPageBuilder(i, [this, i](ui::shell::PageHost&) {
                ++builds[static_cast<std::size_t>(i)];
                auto* page = new QLabel(QStringLiteral("page %1").arg(i));
                page->setObjectName(QStringLiteral("page-%1").arg(i));
                return page;
            });
    }
};

// Writes the configuration below the folder that stands for PROGRAMDATA. A test calls it before it
// creates the window, because the first texts of the footer come from this file.
void write_config(const test::TempDir& programdata, const nlohmann::json& config)
{
    std::filesystem::create_directories(programdata / "VoradoRiva");
    test::write_text(programdata / "VoradoRiva" / "velmor_config.json", config.dump());
}

// Child mode: the real window, the real terminate, Escape from the keyboard.
int escape_child(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::apply_dark_theme(app);
    // Leaves a trace in the output if the process ends through exit() or a return from main(); the
    // parent test demands that this line is missing.
    std::atexit([] { std::puts("exit handlers ran"); });
    MainWindow window;
    window.show();
    // Without an active window the key press would prove nothing; 3 tells this case from 4, where
    // Escape left the process running.
    if (!QTest::qWaitForWindowActive(&window))
        return 3;
    std::puts("window shown");
    // The output is a pipe to the parent test and so is buffered; ending the process at once would
    // throw the line away.
    std::fflush(stdout);
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    std::puts("still running after Escape");
    return 4;
}

}  // namespace

// The tests either run an AppController against the fake server or build a MainWindow alone and
// set its screen and page themselves. What arrives through the event loop is awaited with the QTRY
// macros; a plain QCOMPARE states that something already holds when the call before it returns.
// Changing one into the other changes what is tested.
class TstShell : public QObject {
    Q_OBJECT

private:
    // Owns the fake server, the folder used for PROGRAMDATA and the count of terminations, which
    // takes the place of ending the process.
    std::unique_ptr<test::GateTestEnv> m_env;
    // Points into *m_env: valid from init() until cleanup() resets m_env.
    test::FakeAuthServer* m_server = nullptr;

    // Keys can sit in two places, the process environment and the store in core; either would let
    // one test's keys decide the next test.
    static void clear_key_env()
    {
        for (const char* name : core::SERVICE_KEY_NAMES)
            platform::unset_env(name);
        core::set_service_keys({});
    }

private slots:
    void initTestCase() { ui::apply_dark_theme(*qApp); }

    // Qt Test calls init() and cleanup() around every data row as well, so request counts and
    // terminations start at zero for each row.
    void init()
    {
        m_env = std::make_unique<test::GateTestEnv>();
        m_server = &m_env->server;
        clear_key_env();
    }

    void cleanup()
    {
        m_env.reset();
        clear_key_env();
    }

    // --- start-up ------------------------------------------------------------------------------

    void key_set_opens_the_main_layout_at_once()
    {
        // The id is stored as "69" and must reach the start task like that; the padded form
        // "00069" is just how the footer shows it.
        write_config(m_env->dir, {{"customer_id", "69"}});
        // No ATERA_API_KEY: still in, with an empty variable.
        m_server->answer_keys({{"HUDU_API_KEY", "h-1"}, {"POWER_AUTOMATE_UPLOAD_URL", "https://flow.test/x"}});
        app::AppController controller;
        QStringList started;
        // Recorders take the place of the start tasks, so that their order can be checked and none
        // of them asks the server. They have to be set before start().
        controller.setStartTasks({
            [&](MainWindow&, const std::string& key) { started << QStringLiteral("hudu key ") + key.c_str(); },
            [&](MainWindow&) { started << QStringLiteral("update check"); },
            [&](MainWindow&) { started << QStringLiteral("computer type"); },
            [&](MainWindow&, const QString& id) { started << QStringLiteral("customer ") + id; },
        });
        MainWindow& window = *controller.window();
        CountingPages pages;
        pages.install(*window.mainLayout());
        controller.start();
        QCOMPARE(window.currentScreen(), window.loadingScreen());

        QTRY_COMPARE(window.currentScreen(), window.mainLayout());
        QVERIFY(!window.loginDialog()->isVisible());
        QCOMPARE(window.mainLayout()->navRail()->selectedIndex(), 0);
        QCOMPARE(window.mainLayout()->currentPage()->objectName(), QStringLiteral("page-0"));
        // A key that is not held comes back as an empty string, which Qt compares as equal to the
        // null QString().
        auto held = [](const char* name) { return QString::fromStdString(core::service_key(name)); };
        QCOMPARE(held("HUDU_API_KEY"), QStringLiteral("h-1"));
        QCOMPARE(held("ATERA_API_KEY"), QString());
        QCOMPARE(held("POWER_AUTOMATE_UPLOAD_URL"), QStringLiteral("https://flow.test/x"));
        // Kept out of the process environment, where every child would inherit them.
        for (const char* name : core::SERVICE_KEY_NAMES)
            QVERIFY2(!platform::get_env(name), name);
        QTRY_COMPARE(started, QStringList({"hudu key h-1", "update check", "computer type", "customer 69"}));
        // One request in all: the update check, which would ask the same server, is a recorder
        // here.
        QCOMPARE(m_server->count(), 1);
    }

    void otp_wanted_opens_the_login_dialog_over_an_empty_window()
    {
        // Status 401 is how the server asks for a one-time code; the failures in the tests further
        // down lead to the offline screen instead.
        m_server->answer_status(401);
        app::AppController controller;
        controller.start();
        MainWindow& window = *controller.window();
        QTRY_VERIFY(window.loginDialog()->isVisible());
        QCOMPARE(window.currentScreen(), nullptr);
        QTRY_VERIFY(window.loginDialog()->codeField()->lineEdit()->hasFocus());
        QVERIFY(core::service_key("HUDU_API_KEY").empty());

        // A valid code lets the technician in.
        m_server->answer_keys({{"HUDU_API_KEY", "h-2"}});
        QTest::keyClicks(window.loginDialog()->codeField()->lineEdit(), QStringLiteral("424242"));
        QTest::keyClick(window.loginDialog()->codeField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(window.currentScreen(), window.mainLayout());
        QVERIFY(!window.loginDialog()->isVisible());
        QCOMPARE(core::service_key("HUDU_API_KEY"), std::string("h-2"));
    }

    void no_answer_shows_the_offline_screen()
    {
        m_server->answer_unreachable();
        app::AppController controller;
        controller.start();
        MainWindow& window = *controller.window();
        QTRY_COMPARE(window.currentScreen(), window.offlineScreen());
        // The screen has two texts: the cause of the failed check, and an error that is filled
        // when the Wi-Fi button fails. Nobody has pressed that button yet.
        QVERIFY(window.offlineScreen()->errorText().isEmpty());
        QTRY_VERIFY(window.offlineScreen()->connectButton()->hasFocus());
        QCOMPARE(window.offlineScreen()->causeText(),
                 QStringLiteral("The company server could not be reached: "
                                "Failed to connect to 127.0.0.1 port 9: Connection refused"));
    }

    void try_again_asks_once_more_and_names_the_new_cause()
    {
        m_server->answer_status(503);
        app::AppController controller;
        controller.start();
        MainWindow& window = *controller.window();
        ui::shell::OfflineScreen* offline = window.offlineScreen();
        QTRY_COMPARE(window.currentScreen(), offline);
        QCOMPARE(offline->causeText(),
                 QStringLiteral("The company server could not be reached: it answered with HTTP status 503"));

        // Status 200 alone is not enough: a body that cannot be read as JSON keeps the offline
        // screen up, with a cause of its own.
        m_server->answer_status(200, "not json");
        QTest::mouseClick(offline->tryAgainButton(), Qt::LeftButton);
        // The offline screen is up already, so the changed cause is the sign that the second check
        // has ended.
        QTRY_COMPARE(offline->causeText(),
                     QStringLiteral("The company server could not be reached: its answer is not valid JSON"));
        QCOMPARE(m_server->count(), 2);
        QVERIFY(offline->tryAgainButton()->isEnabled());
        QVERIFY(offline->connectButton()->isEnabled());
        QCOMPARE(offline->tryAgainButton()->text(), QStringLiteral("Try Again"));
        QTRY_VERIFY(offline->tryAgainButton()->hasFocus());

        m_server->answer_keys({{"HUDU_API_KEY", "h-3"}});
        QTest::mouseClick(offline->tryAgainButton(), Qt::LeftButton);
        QTRY_COMPARE(window.currentScreen(), window.mainLayout());
    }

    // --- the lab Wi-Fi button -------------------------------------------------------------

    void connect_button_rechecks_after_the_wait_data()
    {
        QTest::addColumn<int>("status");  // of the re-check; 0: no answer
        QTest::addColumn<bool>("with_cmd");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("key set") << 200 << true << "main";
        QTest::newRow("otp wanted") << 401 << true << "login";
        QTest::newRow("still offline") << 0 << true << "offline";
        // The answer to the re-check decides the outcome, not whether the commands could run.
        QTest::newRow("netsh cannot start, key set anyway") << 200 << false << "main";
    }

    void connect_button_rechecks_after_the_wait()
    {
        QFETCH(int, status);
        QFETCH(bool, with_cmd);
        QFETCH(QString, outcome);
        test::TempDir tools;
        const auto record = tools / "cmd.record";
        // tools/bin is the one folder on PATH, and the row with with_cmd false leaves cmd.exe out
        // of it.
        if (with_cmd)
            test::install_standin(tools / "bin", "cmd.exe", {"record", record.string()});
        // netsh gets a record of its own: the two connecting commands go through cmd.exe, while
        // the deletion of the profile calls netsh directly.
        const auto deleted = tools / "netsh.record";
        test::install_standin(tools / "bin", "netsh", {"record", deleted.string()});
        test::ScopedEnv path("PATH", (tools / "bin").string());
        test::ScopedTempFolder tmp(tools.str());

        m_server->answer_unreachable();
        app::AppController controller;
        controller.setWifiSettleTime(50ms);
        MainWindow& window = *controller.window();
        ui::shell::OfflineScreen* offline = window.offlineScreen();
        controller.start();
        QTRY_COMPARE(window.currentScreen(), offline);
        // Planted so that the empty error text after the click shows that the click cleared it.
        offline->showError(QStringLiteral("an earlier failure"));

        // The re-check must come after both netsh runs.
        int commands_seen_by_recheck = -1;
        // Put in place after the first check has failed, so the first request it sees is the
        // re-check, and -1 means that none has come. Each recorded command ends in one newline:
        // two commands count as 2, an empty record as 0.
        m_server->answer([&, status](const core::HttpRequest&) {
            if (commands_seen_by_recheck < 0)  // later requests belong to the main layout
                commands_seen_by_recheck = QString::fromStdString(test::read_text(record)).count(QLatin1Char('\n'));
            if (status == 0)
                return core::HttpResponse{};
            return test::FakeAuthServer::response(status, status == 200 ? R"({"HUDU_API_KEY":"h"})" : "");
        });
        QTest::mouseClick(offline->connectButton(), Qt::LeftButton);
        // Busy state, label and cleared error are read without running the event loop: the click
        // itself has to set them.
        QVERIFY(offline->connectButton()->isBusy());
        QCOMPARE(offline->connectButton()->label(), QStringLiteral("Connecting..."));
        QVERIFY(offline->errorText().isEmpty());
        QTest::mouseClick(offline->connectButton(), Qt::LeftButton);  // busy: ignored

        // A key set starts the main layout, whose update check asks the same
        // server: at least the first check and the re-check.
        QTRY_VERIFY(m_server->count() >= 2);
        QCOMPARE(commands_seen_by_recheck, with_cmd ? 2 : 0);
        if (outcome == "main") {
            QTRY_COMPARE(window.currentScreen(), window.mainLayout());
        } else if (outcome == "login") {
            QTRY_VERIFY(window.loginDialog()->isVisible());
            QCOMPARE(window.currentScreen(), nullptr);
        } else {
            // The fixed text tells that the wait and the re-check are over; after it the button
            // must have its label, its focus and its usable state back.
            QTRY_COMPARE(offline->errorText(), QStringLiteral("Connection failed. Please connect manually."));
            QCOMPARE(window.currentScreen(), offline);
            QVERIFY(!offline->connectButton()->isBusy());
            QVERIFY(offline->connectButton()->isEnabled());
            QCOMPARE(offline->connectButton()->label(), QStringLiteral("Connect to Velmor Lab Wi-Fi"));
            QTRY_VERIFY(offline->connectButton()->hasFocus());
        }
        if (with_cmd) {
            // The second command connects (the main layout's probes may
            // follow); the recorded form of its quotes depends on how the
            // system splits a command line.
            const QStringList lines =
                QString::fromStdString(test::read_text(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // The size is tested first because lines[1], the second command, may not exist.
            QVERIFY2(lines.size() >= 2 && lines[1].contains(QStringLiteral("connect")) &&
                         lines[1].contains(QStringLiteral("Velmor Lab")),
                     qPrintable(lines.join(QLatin1Char('\n'))));
        }
        // The key set takes the profile with the pass phrase off the PC; before
        // it the technician may still need the lab connection (a password
        // dialog sends its code through it).
        // netsh reads its own command line; a program that parses it as the C
        // runtime does (the stand-in on Windows) sees the quotes taken off.
        const std::string delete_call = test::on_windows()
                                            ? "[\"wlan\",\"delete\",\"profile\",\"name=Velmor Lab\"]\n"
                                            : "[\"wlan\",\"delete\",\"profile\",\"name=\\\"Velmor Lab\\\"\"]\n";
        // A deletion that must not happen gives no sign to wait for, so the test allows it 100 ms
        // to show up. In the main case the whole record has to match one call.
        if (outcome != "main") {
            QTest::qWait(100);
            QCOMPARE(test::read_text(deleted), std::string());
        } else {
            QTRY_COMPARE(test::read_text(deleted), delete_call);
        }
    }

    // --- rail and pages -----------------------------------------------------------------------

    void rail_switches_pages_and_resets_page_state()
    {
        MainWindow window;
        CountingPages pages;
        MainLayout& layout = *window.mainLayout();
        pages.install(layout);
        // First build of page 0. The click on the same destination below makes the second, so
        // builds[0] is then 2.
        layout.show_page(0);
        window.showScreen(&layout);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto click = [&](int i) {
            QTest::mouseClick(layout.navRail(), Qt::LeftButton, {}, layout.navRail()->destinationRect(i).center());
        };

        // The page that shows is built anew when chosen again.
        QPointer<QWidget> first = layout.currentPage();
        click(0);
        QCOMPARE(pages.builds[0], 2);
        QVERIFY(layout.currentPage() != first.data());
        QTRY_VERIFY(first.isNull());

        // What the Deployment page installs goes with the next page change.
        click(1);
        QPointer<QPushButton> start = new QPushButton(QStringLiteral("Start"));
        // The window takes over the button: the test never deletes it, and the page change further
        // down does.
        window.setFloatingActionButton(start);
        QVERIFY(start->isVisible());
        // Returning true uses the key up, so Escape does not reach the window's own way out and
        // terminated stays 0. Other keys are refused.
        window.setKeyHandler([](QKeyEvent* e) { return e->key() == Qt::Key_Escape; });
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QCOMPARE(m_env->terminated, 0);

        // While a deployment runs the rail stays on its page.
        window.state().deployment_running = true;
        QWidget* deployment = layout.currentPage();
        click(3);
        QCOMPARE(layout.navRail()->selectedIndex(), MainLayout::kDeploymentIndex);
        QCOMPARE(layout.currentPage(), deployment);
        // 0 shows that the refusal comes before the builder is called, not after.
        QCOMPARE(pages.builds[3], 0);
        QVERIFY(start);
        QVERIFY(window.snackBar()->isVisible());
        QCOMPARE(window.snackBar()->text(),
                 QStringLiteral("A deployment is running; the other pages open when it has finished."));

        window.state().deployment_running = false;
        click(3);
        QCOMPARE(layout.navRail()->selectedIndex(), 3);
        QCOMPARE(layout.currentPage()->objectName(), QStringLiteral("page-3"));
        QTRY_VERIFY(start.isNull());
        // The same key now ends the application: the page change has removed the key handler along
        // with the button.
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QCOMPARE(m_env->terminated, 1);
    }

    void jump_to_file_downloads_from_a_page_handler()
    {
        MainWindow window;
        CountingPages pages;
        MainLayout& layout = *window.mainLayout();
        pages.install(layout);
        // Like the Useful Links page: a button on the page that jumps.
        layout.setPageBuilder(3, [](ui::shell::PageHost& w) {
            auto* button = new QPushButton(QStringLiteral("All downloads"));
            // The button is also the context object, so the connection ends with it. The reference
            // to the page host must stay valid for as long as the button can be clicked.
            QObject::connect(button, &QPushButton::clicked, button,
                             [&w] { w.navigate(ui::shell::PageId::file_downloads); });
            return button;
        });
        layout.show_page(3);
        window.showScreen(&layout);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* fab = new QPushButton(QStringLiteral("kept"));
        window.setFloatingActionButton(fab);

        // The click replaces the page that holds the clicked button while its signal is still
        // being delivered, so the old page must not be deleted before the handler has returned.
        QTest::mouseClick(qobject_cast<QPushButton*>(layout.currentPage()), Qt::LeftButton);
        QCOMPARE(layout.navRail()->selectedIndex(), MainLayout::kFileDownloadsIndex);
        QCOMPARE(layout.currentPage()->objectName(), QStringLiteral("page-2"));
        // The jump leaves the action button and key handler alone.
        QCOMPARE(window.floatingActionButton(), fab);
    }

    // --- footer and About ------------------------------------------------------------------

    // One row per line: the layout of a table.
    // clang-format off
    void footer_first_look_data()
    {
        // The first three columns are the input, the last four the texts expected in the footer.
        QTest::addColumn<QString>("computername");  // "-": unset
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("type");
        // The id 69 is filled up with zeros to five digits and put in brackets after the name.
        QTest::newRow("all known")
            << "PC-7" << "tech" << R"({"customer_id":"69","customer_name":"Bäckerei Müller GmbH","computer_type":"NB"})"
            << "Host: PC-7" << "User: tech" << "Bäckerei Müller GmbH (00069)" << "Type: NB";
        QTest::newRow("nothing known") << "-" << "-" << "{}"
                                       << "Host: Unknown" << "User: Unknown" << "Assign Customer" << "Type: loading...";
        // With no name the number itself is shown after "Customer: "; 00420 already has five
        // digits.
        QTest::newRow("number without name") << "-" << "tech" << R"({"customer_id":"00420"})" << "Host: Unknown"
                                             << "User: tech" << "Customer: 00420" << "Type: loading...";
    }
    // clang-format on

    void footer_first_look()
    {
        QFETCH(QString, computername);
        QFETCH(QString, username);
        QFETCH(QString, config);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, customer);
        QFETCH(QString, type);
        // "-" becomes nullopt, which unsets the variable; an empty string would be a variable that
        // is set but empty.
        auto value = [](const QString& v) {
            return v == "-" ? std::nullopt : std::optional<std::string>(v.toStdString());
        };
        // Variables and file have to be in place before the window is built: the texts are
        // compared right after that, with no event loop in between.
        test::ScopedEnv c("COMPUTERNAME", value(computername));
        test::ScopedEnv u("USERNAME", value(username));
        write_config(m_env->dir, nlohmann::json::parse(config.toStdString()));
        MainWindow window;
        ui::shell::StatusFooter* footer = window.mainLayout()->statusFooter();
        QCOMPARE(footer->hostText(), host);
        QCOMPARE(footer->userText(), user);
        // The footer hands out a plain QWidget*, and static_cast does not check the type; it
        // relies on the widget being a FooterButton.
        auto* customer_button = static_cast<ui::material::FooterButton*>(footer->customerWidget());
        QCOMPARE(customer_button->label(), customer);
        // Orange marks the one case with nothing assigned; a number without a name is white like a
        // full entry.
        QCOMPARE(customer_button->labelColor(),
                 customer == "Assign Customer" ? QColor(0xFF, 0x98, 0x00) : QColor(Qt::white));
        QCOMPARE(static_cast<ui::material::FooterButton*>(footer->typeWidget())->label(), type);
        QCOMPARE(footer->versionButton()->label(), "v" + QString::fromStdString(core::VELMOR_TOOL_VERSION()));
        QVERIFY(!footer->versionButton()->isEnabled());
    }

    // The footer shows the customer services' own buttons, and nothing built
    // for the first look alone stays behind them.
    void footer_holds_the_working_buttons()
    {
        MainWindow window;
        window.show();
        ui::shell::MainLayout* layout = window.mainLayout();
        ui::shell::StatusFooter* footer = layout->statusFooter();
        ui::shell::customer::CustomerServices* services = layout->customerServices();
        QCOMPARE(footer->customerWidget(), static_cast<QWidget*>(services->customerButton()));
        QCOMPARE(footer->typeWidget(), static_cast<QWidget*>(services->typeButton()));
        // A leftover button, even a hidden one, would still be a child of the footer and make this
        // more than 3.
        QCOMPARE(footer->findChildren<ui::material::FooterButton*>().size(), 3);  // customer, type, version
        window.showScreen(layout);
        QTest::mouseClick(services->customerButton(), Qt::LeftButton);
        QVERIFY(services->customerDialog()->isVisible());
        QTest::mouseClick(services->typeButton(), Qt::LeftButton);
        QVERIFY(services->typeDialog()->isVisible());
    }

    // The Dashboard reads the type, so it is rebuilt after the type is stored,
    // and only while it shows.
    void chosen_type_rebuilds_the_dashboard_once_stored()
    {
        MainWindow window;
        CountingPages pages;
        MainLayout& layout = *window.mainLayout();
        pages.install(layout);
        // One entry for each build of the Dashboard, holding the type that the build read from the
        // stored configuration.
        QStringList seen;
        layout.setPageBuilder(0, [&seen](ui::shell::PageHost&) {
            seen << QString::fromStdString(core::config_text(core::load_configuration(), "computer_type"));
            return new QLabel(QStringLiteral("dashboard"));
        });
        layout.show_page(0);
        ui::shell::customer::CustomerServices* services = layout.customerServices();
        services->set_computer_type(QStringLiteral("WS"));
        // The second entry would still hold the old type if the rebuild came before the storing.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.last(), QStringLiteral("WS"));

        layout.show_page(3);
        services->set_computer_type(QStringLiteral("NB"));
        // Waits for the storing first, then a little longer, so that a rebuild at the wrong time
        // would have had the chance to add a third entry.
        QTRY_COMPARE(QString::fromStdString(core::config_text(core::load_configuration(), "computer_type")),
                     QStringLiteral("NB"));
        QTest::qWait(20);
        QCOMPARE(seen.size(), 2);
        // A running audio and video check is not ended by the rebuild: it
        // waits for the check's end.
        layout.show_page(0);
        QCOMPARE(seen.size(), 3);
        auto* check = new QDialog(&window);
        window.state().audio_video_dialog = check;
        check->show();
        services->set_computer_type(QStringLiteral("TB"));
        QTRY_COMPARE(QString::fromStdString(core::config_text(core::load_configuration(), "computer_type")),
                     QStringLiteral("TB"));
        QTest::qWait(20);
        QCOMPARE(seen.size(), 3);
        QVERIFY(check->isVisible());
        // Ending the check releases the rebuild that was held back. The four entries are the first
        // build, WS, the return to the page, and TB.
        check->accept();
        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(seen.last(), QStringLiteral("TB"));
    }

    // Qt's own warnings reach the application log under their category, as
    // a library's logger; debug messages stay out like ours. Qt's critical
    // messages (the Windows plugin's failed DPI calls) are no error of the
    // program: a warning, so they never become an error alert.
    void qt_messages_reach_the_application_log()
    {
        // Builds its lines from level, logger and message alone, in the form "WARNING qt: text".
        struct Sink : core::LogSink {
            QStringList lines;
            void write(const core::LogRecord& r, const std::string&) override
            {
                lines << QString::fromStdString(std::string(core::level_name(r.level)) + " " + r.logger + ": " +
                                                r.message);
            }
        };
        auto sink = std::make_shared<Sink>();
        core::Logger::instance().set_file_sink(sink);
        // Qt has no call that just reads the current handler: installing nullptr returns it, and
        // the next line puts it back. It is kept so that it can be restored once the messages are
        // logged.
        const QtMessageHandler testlib = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(testlib);
        app::route_qt_messages_to_log();
        qWarning("a warning of Qt's own");
        // The category's name becomes the logger's name; messages without a category appear under
        // "qt".
        qCWarning(lcFonts, "no such font");
        qCritical("EnableNonClientDpiScaling() failed");
        qDebug("debug is dropped");
        // Handler and sink are global, so both are taken back before the comparison, which leaves
        // the function when it fails.
        qInstallMessageHandler(testlib);
        core::Logger::instance().set_file_sink(nullptr);
        QCOMPARE(sink->lines, QStringList({QStringLiteral("WARNING qt: a warning of Qt's own"),
                                           QStringLiteral("WARNING qt.qpa.fonts: no such font"),
                                           QStringLiteral("WARNING qt: EnableNonClientDpiScaling() failed")}));
    }

    void about_dialog_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("prerelease");
        QTest::addColumn<QString>("line");
        QTest::newRow("release") << "1.3.2" << false << "Velmor Tool v1.3.2";
        QTest::newRow("pre-release") << "1.3.2a0" << true << "Velmor Tool v1.3.2a0  (beta)";
    }

    void about_dialog()
    {
        QFETCH(QString, version);
        QFETCH(bool, prerelease);
        QFETCH(QString, line);
        ui::shell::AboutDialog dialog(version, prerelease);
        QCOMPARE(dialog.versionLine()->text(), line);
        QCOMPARE(dialog.versionLine()->palette().color(QPalette::WindowText),
                 prerelease ? ui::material::orange_400() : ui::material::on_surface());
        // open() shows the dialog and returns at once, where exec() would block the test until it
        // is closed.
        dialog.open();
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    void about_button_opens_the_dialog()
    {
        MainWindow window;
        window.showScreen(window.mainLayout());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.mainLayout()->statusFooter()->aboutButton(), Qt::LeftButton);
        QTRY_VERIFY(window.mainLayout()->aboutDialog()->isVisible());
        window.mainLayout()->close_about_dialog();
        QVERIFY(!window.mainLayout()->aboutDialog()->isVisible());
    }

    // The window's own texts and its dialogs' keep every "&" they show.
    void own_texts_show_their_ampersands()
    {
        MainWindow window;
        CountingPages pages;
        pages.install(*window.mainLayout());
        window.showScreen(window.mainLayout());
        window.mainLayout()->show_page(0);
        // The flag is set just to make request_quit() ask; with no work running it would end the
        // application, and there would be no question to scan.
        window.state().deployment_running = true;
        window.request_quit();
        window.state().deployment_running = false;
        auto* installed = new ui::shell::UpdateInstalledDialog(&window);
        installed->show();
        QTest::mouseClick(window.mainLayout()->statusFooter()->aboutButton(), Qt::LeftButton);
        // Makes sure that the dialogs exist before the scan, which starts at the window and would
        // pass over a missing one.
        QVERIFY(window.quitQuestion() && window.mainLayout()->aboutDialog());
        const QStringList lost = test::texts_with_lost_ampersands(&window);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral(", "))));
    }

    // --- the way out ----------------------------------------------------------------------------

    void escape_and_close_end_the_app()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);  // on the loading screen
        QCOMPARE(m_env->terminated, 1);
        window.showScreen(window.offlineScreen());
        QTest::keyClick(window.windowHandle(), Qt::Key_A);
        QCOMPARE(m_env->terminated, 1);
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QCOMPARE(m_env->terminated, 2);
        // Closing takes the same way out as Escape. The count stands in for the real end, and the
        // window stays visible because it does not close itself.
        window.close();
        QCOMPARE(m_env->terminated, 3);
        QVERIFY(window.isVisible());
    }

    // A dialog takes its own keys; the page's keys wait until it has closed.
    void keys_in_a_dialog_stay_in_the_dialog()
    {
        MainWindow window;
        window.showScreen(window.mainLayout());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QStringList page_keys;
        // Takes every key and notes its name, so a key that slips past the dialog shows up in the
        // failure message.
        window.setKeyHandler([&page_keys](QKeyEvent* e) {
            page_keys << QKeySequence(e->key()).toString();
            return true;
        });
        QTest::mouseClick(window.mainLayout()->statusFooter()->aboutButton(), Qt::LeftButton);
        QDialog* about = window.mainLayout()->aboutDialog();
        // keyClick() needs the dialog's native window, which exists once the dialog has been
        // shown.
        QTRY_VERIFY(about->isVisible() && about->windowHandle());
        for (Qt::Key key : {Qt::Key_F2, Qt::Key_Escape})
            QTest::keyClick(about->windowHandle(), key);
        QTRY_VERIFY(!about->isVisible());
        QCOMPARE(m_env->terminated, 0);
        QVERIFY2(page_keys.isEmpty(), qPrintable(page_keys.join(',')));

        // An open dialog that is not in front holds the page's keys as well.
        about->show();
        QTest::keyClick(window.windowHandle(), Qt::Key_F2);
        QVERIFY2(page_keys.isEmpty(), qPrintable(page_keys.join(',')));
        about->hide();
        // The counter-check: the same key reaches the page once the dialog is hidden, so the empty
        // lists before were not due to a dead handler.
        QTest::keyClick(window.windowHandle(), Qt::Key_F2);
        QCOMPARE(page_keys, QStringList{QStringLiteral("F2")});
    }

    void escape_in_a_field_with_text_clears_it_first()
    {
        MainWindow window;
        auto* field = new QLineEdit(QStringLiteral("setup"));
        window.showScreen(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QCOMPARE(field->text(), QString());
        QCOMPARE(m_env->terminated, 0);
        // Now the field is empty, so the same key goes on to the window and ends the application.
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QCOMPARE(m_env->terminated, 1);
    }

    // Running work is not cut short without asking; the update loop's set-up
    // is not cut short at all.
    void quitting_asks_while_work_runs_and_waits_for_the_update_loop_setup()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Each case sets one reason to ask and names the question it must raise. The text in
        // work_running opens the sentence, while the file name in downloads_busy does not appear
        // in it.
        const struct {
            std::function<void(ui::shell::AppState&)> set;
            const char* question;
        } cases[] = {
            {[](ui::shell::AppState& s) { s.deployment_running = true; },
             "The deployment is still running. Quit anyway?"},
            {[](ui::shell::AppState& s) { s.downloads_busy.insert(QStringLiteral("setup.exe")); },
             "A download is still running. Quit anyway?"},
            {[](ui::shell::AppState& s) { s.work_running.insert(QStringLiteral("The domain join")); },
             "The domain join is still running. Quit anyway?"},
        };
        for (const auto& c : cases) {
            window.state() = {};
            c.set(window.state());
            const int before = m_env->terminated;
            for (bool by_escape : {true, false}) {
                if (by_escape)
                    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
                else
                    window.close();
                QPointer<ui::shell::QuitQuestionDialog> question = window.quitQuestion();
                QVERIFY2(question, c.question);
                QVERIFY(question->findChild<QLabel*>()->text() == QString::fromLatin1(c.question));
                QVERIFY(question->noButton()->isDefault());
                QTest::keyClick(question, Qt::Key_Return);  // the default: No
                QTRY_VERIFY(question.isNull());
                QCOMPARE(m_env->terminated, before);
            }
            // The third way to ask, this time answered with Quit: one termination more.
            window.request_quit();
            window.quitQuestion()->quitButton()->click();
            QCOMPARE(m_env->terminated, before + 1);
        }

        window.state() = {};
        window.state().update_loop_setup_running = true;
        window.close();
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QVERIFY(!window.quitQuestion());
        // One termination from each of the three cases; neither the close nor Escape has added
        // one.
        QCOMPARE(m_env->terminated, 3);
        QVERIFY(window.snackBar()->text().startsWith(QStringLiteral("The Windows Update loop is being set up")));
    }

    // Starts this same program again; the variable VR_SHELL_ESCAPE_CHILD sends its main() into
    // escape_child(). A process of its own is needed because the real terminate would take the
    // test run down with it.
    void escape_ends_the_real_process_at_once()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VR_SHELL_ESCAPE_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The child gets the test's folder as well, which keeps it away from the configuration of
        // the PC it runs on.
        env.insert(QStringLiteral("PROGRAMDATA"), QString::fromStdString(m_env->dir.str()));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // 3 and 4 would be escape_child()'s own returns, so 0 tells that the real terminate ended
        // the child.
        QCOMPARE(child.exitCode(), 0);
        // Proves that the child got as far as the window; without this line the two checks for
        // missing text would pass on empty output.
        QVERIFY2(out.contains(QStringLiteral("window shown")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("still running")), qPrintable(out));
        // Ended without an orderly shutdown.
        QVERIFY2(!out.contains(QStringLiteral("exit handlers ran")), qPrintable(out));
    }
};

int main(int argc, char** argv)
{
    // Asked before an application object exists: escape_child() makes its own, and a process may
    // hold just one.
    if (qEnvironmentVariableIsSet("VR_SHELL_ESCAPE_CHILD"))
        return escape_child(argc, argv);
    QApplication app(argc, argv);
    TstShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
