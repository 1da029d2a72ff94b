// The access gate against private instances of the server kit: real Apache,
// real TLS with a per-run CA, real one-time passwords. Each run starts its own
// kit instances and stops exactly those.
#include "../kit_qt.h"
#include "app/app_controller.h"
#include "core/access_gate.h"
#include "core/background_work.h"
#include "core/logging.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "net/curl_http.h"
#include "platform/environment.h"
#include "support_env.h"
#include "ui/material/text_field.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/start_screens.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace voradoriva;
using ui::shell::MainWindow;

namespace {

// Both sides of the tests use these names: init() removes them from the environment before each
// test, and expect_no_key_in_files() takes their values out of the key set it searches for.
constexpr const char* kKeyNames[] = {"HUDU_API_KEY", "ATERA_API_KEY", "POWER_AUTOMATE_UPLOAD_URL"};

quint16 closed_port()
{
    // Port 0 makes the system pick a free port. Once the socket is closed nothing listens there,
    // so a connection is refused at once and the test need not sit out a timeout.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace

// The two kits run for the whole suite because starting a server is slow; data folder, HTTP client
// and controller are built anew for each test, so no log or window carries over.
class TstGate : public QObject {
    Q_OBJECT

private:
    test::Kit m_open;     // lets loopback in without a code
    test::Kit m_guarded;  // loopback outside its allow-list: a code is needed
    std::unique_ptr<test::TempDir> m_dir;
    std::unique_ptr<test::ScopedEnv> m_programdata;
    std::unique_ptr<net::CurlHttpClient> m_http;
    std::unique_ptr<app::AppController> m_app;

    // The application as main.cpp starts it, with the kit's settings file.
    MainWindow& start_app(const test::Kit& kit, bool trust_kit_ca = true, std::optional<QString> base_url = {})
    {
        // Set for the length of this function only, so the settings have to be read before it
        // returns.
        test::ScopedEnv file("VORADORIVA_SETTINGS", kit.var("KIT_SETTINGS").toStdString());
        core::SettingsLoad load = core::load_settings();
        if (base_url) {
            load.settings.base_url = base_url->toStdString();
            core::set_settings(load.settings);
        }
        // An empty CA path gives a client that was never told about the kit's CA, so the kit's
        // certificate fails verification. The client is registered before the controller starts,
        // because the start already talks to the server.
        m_http = std::make_unique<net::CurlHttpClient>(trust_kit_ca ? load.settings.extra_ca_file : std::string());
        core::set_http_client(m_http.get());
        m_app = std::make_unique<app::AppController>();
        m_app->start();
        return *m_app->window();
    }

    // Neither the log nor any other file of the data folder holds a key.
    void expect_no_key_in_files(const nlohmann::json& keys)
    {
        // A failing QVERIFY in here returns from this helper but not from the test that called it,
        // which is why the tests call it as their last step.
        const QString data = QString::fromStdString(m_dir->str());
        const QByteArray log = test::read_text(m_dir->path() / "VoradoRiva" / "logs" / "app.log").c_str();
        // Without this line in the log the gate never handed out keys, and finding none in the
        // files would prove nothing.
        QVERIFY2(log.contains("Access granted"), log.constData());
        int files = 0;
        QDirIterator it(data, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray content = f.readAll();
            ++files;
            for (const char* name : kKeyNames) {
                const std::string value = core::key_member(keys, name);
                // Every content contains the empty string, so an empty value would be reported
                // below as a leak; this check names the key at fault instead.
                QVERIFY2(!value.empty(), name);
                QVERIFY2(!content.contains(QByteArray::fromStdString(value)),
                         qPrintable(QStringLiteral("%1 found in %2").arg(QString::fromLatin1(name), f.fileName())));
            }
        }
        QVERIFY(files > 0);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips all tests of the suite, so a machine without the kit
        // reports no failures.
        if (auto why = test::kit::unavailable())
            QSKIP(("server kit unavailable: " + *why).c_str());
        ui::apply_dark_theme(*qApp);
        QVERIFY2(m_open.start(), m_open.error().c_str());
        QVERIFY2(m_guarded.start({"--allow", "203.0.113.0/24"}), m_guarded.error().c_str());
    }

    void cleanupTestCase()
    {
        m_open.stop();
        m_guarded.stop();
    }

    void init()
    {
        // The order counts: the folder must exist before PROGRAMDATA points to it, and the
        // variable must be set before the log is opened, since the log belongs under that folder.
        m_dir = std::make_unique<test::TempDir>();
        m_programdata = std::make_unique<test::ScopedEnv>("PROGRAMDATA", m_dir->str());
        for (const char* name : kKeyNames)
            platform::unset_env(name);
        QVERIFY(core::setup_application_log());
    }

    void cleanup()
    {
        // The controller goes first so that it starts no new work while the waits below drain what
        // is left.
        m_app.reset();
        // Work the app started (the footer's update check, an alert) may still
        // be inside m_http: it must end before the client goes.
        ui::wait_for_workers();
        core::background_work().wait_idle();
        core::set_http_client(nullptr);
        m_http.reset();
        // The log file lies inside m_dir, so its sink is detached before the folder is removed.
        core::Logger::instance().set_file_sink(nullptr);
        m_programdata.reset();
        m_dir.reset();
    }

    void allowed_network_opens_the_main_layout()
    {
        MainWindow& window = start_app(m_open);
        // The QTRY macros keep the event loop running while they wait; a plain comparison would
        // look before the server's answer could be delivered.
        QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), window.mainLayout(), 20000);
        QVERIFY(!window.loginDialog()->isVisible());
        const auto& keys = window.state().remote_keys;
        QCOMPARE(QString::fromStdString(core::key_member(keys, "HUDU_API_KEY")), m_open.var("KIT_HUDU_API_KEY"));
        // The keys are checked in both places that hold them: the window's state and the
        // process-wide look-up.
        QCOMPARE(QString::fromStdString(core::service_key("POWER_AUTOMATE_UPLOAD_URL")), m_open.var("KIT_UPLOAD_URL"));
        expect_no_key_in_files(keys);
    }

    void one_time_password_outside_the_allowed_network()
    {
        MainWindow& window = start_app(m_guarded);
        ui::shell::LoginDialog* dialog = window.loginDialog();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 20000);
        QCOMPARE(window.currentScreen(), nullptr);
        QLineEdit* field = dialog->codeField()->lineEdit();

        const QString code = m_guarded.totp();
        QCOMPARE(code.size(), 6);
        // Adding half the range modulo one million yields a code that differs from the right one
        // and still has six digits: 123456 becomes 623456, and 512345 becomes 12345, padded to
        // 012345.
        const QString wrong = QStringLiteral("%1").arg((code.toInt() + 500000) % 1000000, 6, 10, QLatin1Char('0'));
        QTest::keyClicks(field, wrong);
        QTest::keyClick(field, Qt::Key_Return);
        // Waiting for the message ensures that the first attempt is over. The test does not clear
        // the field itself, so the second attempt also depends on how the dialog treats the
        // rejected code.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->errorLine()->text(), QString::fromLatin1(ui::shell::OTP_WRONG_MESSAGE),
                                  20000);
        QVERIFY(window.state().remote_keys.empty());

        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), window.mainLayout(), 20000);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(QString::fromStdString(core::service_key("HUDU_API_KEY")), m_guarded.var("KIT_HUDU_API_KEY"));
        expect_no_key_in_files(window.state().remote_keys);
    }

    void unreachable_server_shows_the_offline_screen()
    {
        // The kit is up, but the address is replaced by a dead port, so only the connection fails
        // while the other settings stay valid.
        MainWindow& window = start_app(m_open, true, QStringLiteral("https://127.0.0.1:%1/").arg(closed_port()));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), window.offlineScreen(), 20000);
    }

    void untrusted_certificate_never_reaches_the_keys()
    {
        core::set_service_keys({});  // an earlier test's start left its keys in this process
        MainWindow& window = start_app(m_open, false);
        // A failed certificate check leads to the same screen as a refused connection, so the key
        // checks and the log line below carry the real proof.
        QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), window.offlineScreen(), 20000);
        QVERIFY(window.state().remote_keys.empty());
        QVERIFY(core::service_key("HUDU_API_KEY").empty());
        const std::string log = test::read_text(m_dir->path() / "VoradoRiva" / "logs" / "app.log");
        QVERIFY2(log.find("WARNING root: Connection Error: ") != std::string::npos, log.c_str());
    }

    // The shipped program, started like the README's run command does.
    void the_program_keeps_the_keys_out_of_its_files()
    {
        test::TempDir runtime;
        // This copies the environment of the test process, from which init() has removed the key
        // names, so the child can get the keys from the server only.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROGRAMDATA"), QString::fromStdString(m_dir->str()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.str()));
        env.insert(QStringLiteral("VORADORIVA_SETTINGS"), m_open.var("KIT_SETTINGS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(QStringLiteral(VR_DATA_DIR));
        app.start(QStringLiteral(VR_APP), {});
        QVERIFY(app.waitForStarted());
        const auto log_path = m_dir->path() / "VoradoRiva" / "logs" / "app.log";
        // No controller runs in this process during this test, so the line can only come from the
        // child.
        QTRY_VERIFY_WITH_TIMEOUT(test::read_text(log_path).find("Access granted") != std::string::npos, 30000);
        QTest::qWait(2000);  // the start tasks get their turn
        // A program that had crashed or quit by now would have had little chance to write a key
        // anywhere.
        QCOMPARE(app.state(), QProcess::Running);
        app.kill();
        // The files are read only after the process has ended, so nothing changes them during the
        // search.
        app.waitForFinished();

        // The same key set, fetched here over the same trusted connection.
        test::ScopedEnv file("VORADORIVA_SETTINGS", m_open.var("KIT_SETTINGS").toStdString());
        net::CurlHttpClient http(core::load_settings().settings.extra_ca_file);
        core::set_http_client(&http);
        const core::GateResult result = core::get_remote_keys();
        // The client is a local object, so it is unregistered before the next check: a failing
        // QVERIFY returns at once and would leave a dangling pointer behind.
        core::set_http_client(nullptr);
        QVERIFY(std::holds_alternative<nlohmann::json>(result));
        expect_no_key_in_files(std::get<nlohmann::json>(result));
    }
};

// Creates the QApplication that initTestCase() reaches through qApp.
QTEST_MAIN(TstGate)
#include "tst_gate.moc"
