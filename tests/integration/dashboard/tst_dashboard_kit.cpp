// The Dashboard as the application starts it: gate, main layout, computer
// type detection and all probes, against the server kit (the public address
// comes from its echo service) with stand-ins for cmd, PowerShell and winget.
#include "../kit_qt.h"
#include "app/app_controller.h"
#include "core/logging.h"
#include "core/settings.h"
#include "core/system_probes.h"
#include "net/curl_http.h"
#include "support_env.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace voradoriva;

class TstDashboardKit : public QObject {
    Q_OBJECT

private:
    test::Kit m_kit;

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips the test slots as well, so a machine that cannot run the kit
        // reports a skip with its reason, not a failure.
        if (auto why = test::kit::unavailable())
            QSKIP(("server kit unavailable: " + *why).c_str());
        ui::apply_dark_theme(*qApp);
        QVERIFY2(m_kit.start(), m_kit.error().c_str());
    }

    void cleanupTestCase() { m_kit.stop(); }

    void start_up_shows_the_probes_facts()
    {
        // Declared first and so destroyed last, after the variables and the application that use
        // paths inside it.
        test::TempDir dir;
        test::ScopedEnv programdata("PROGRAMDATA", (dir / "programdata").string());
        test::ScopedEnv release("VORADORIVA_WINDOWS_RELEASE", "Windows 11");
        test::ScopedEnv edition("VORADORIVA_WINDOWS_EDITION", "Professional");
        test::ScopedEnv drives("VORADORIVA_DRIVES", (dir / "drives").string());
        const auto agent = dir / "drives" / "C" / "Program Files (x86)" / "Trend Micro" /
                           "Client Server Security Agent";
        std::filesystem::create_directories(agent);
        test::write_text(agent / "PccNtMon.exe", "");
        const auto bin = dir / "bin";
        // The license query gets two lines, 0 and then 1, and must still end as "Activated".
        // Chassis type 10 is a notebook, which leads to the "NB" awaited at the end of this slot.
        test::install_standin(
            bin, "cmd.exe",
            {"when", "LicenseStatus", "crlf", "0", "crlf", "1", "end", "when", "ChassisTypes", "crlf", "10", "end"});
        // The device query prints 2 and exits with 1, which must show as "2 Errors". The hardware
        // script answers in KEY=value lines, with a disk's fields split by bars.
        const std::vector<std::string> powershell = {"when",
                                                     "Win32_PnPEntity",
                                                     "print",
                                                     "2",
                                                     "exit",
                                                     "1",
                                                     "end",
                                                     "when",
                                                     "getHardwareInfo.ps1",
                                                     "print",
                                                     "CPU=AMD Ryzen 7 PRO 5850U",
                                                     "print",
                                                     "CORES=8",
                                                     "print",
                                                     "THREADS=16",
                                                     "print",
                                                     "RAMBYTES=34359738368",
                                                     "print",
                                                     "RAMMODULES=2",
                                                     "print",
                                                     "RAMSLOTSTOTAL=2",
                                                     "print",
                                                     "RAMTYPE=DDR4",
                                                     "print",
                                                     "SERIAL=5CG1234XYZ",
                                                     "print",
                                                     "DISK=NVMe|512110190592|C:",
                                                     "print",
                                                     "IP=192.168.1.20",
                                                     "print",
                                                     "GPU=AMD Radeon(TM) Graphics",
                                                     "end"};
        // Both spellings get the same answers, so it does not matter which one a probe starts.
        test::install_standin(bin, "powershell", powershell);
        test::install_standin(bin, "powershell.exe", powershell);
        test::install_standin(bin, "winget", {"exit", "0"});
        test::ScopedPath path(bin);
        QVERIFY(core::setup_application_log());

        test::ScopedEnv settings_file("VORADORIVA_SETTINGS", m_kit.var("KIT_SETTINGS").toStdString());
        core::SettingsLoad load = core::load_settings();
        core::set_settings(load.settings);
        // The kit's certificate is accepted through the extra CA file from its settings, so the
        // settings have to be loaded before the client is built.
        net::CurlHttpClient http(load.settings.extra_ca_file);
        // Registered by address, so the client has to outlive the application; the inner block
        // below destroys the controller first.
        core::set_http_client(&http);
        {
            app::AppController app;
            app.start();
            ui::shell::MainWindow& window = *app.window();
            QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), window.mainLayout(), 20000);
            auto& state = window.state();
            // The probes finish in no fixed order, so this waits for all five checks and both
            // optional results; only then may device_info_results be dereferenced.
            QTRY_VERIFY_WITH_TIMEOUT(
                state.system_check_results.size() == 5 && state.tm_check_result && state.device_info_results, 30000);
            // The whole map is compared, so a missing or additional check fails too.
            const std::map<std::string, core::CheckStatus> expected = {{"os", {"ok", "Windows 11 Pro"}},
                                                                       {"arch", {"ok", "64-bit"}},
                                                                       {"win", {"ok", "Installed"}},
                                                                       {"act", {"ok", "Activated"}},
                                                                       {"drv", {"error", "2 Errors"}}};
            QVERIFY(state.system_check_results == expected);
            // One failed check, here the drivers, is enough to set the overall error flag.
            QCOMPARE(state.sys_check_error, std::optional<bool>(true));
            QVERIFY(state.tm_check_result == core::CheckStatus("ok", "Installed"));
            const core::HardwareInfo& hw = *state.device_info_results;
            QCOMPARE(hw.cpu, std::string("AMD Ryzen 7 PRO 5850U"));
            // 34359738368 bytes / 1024^3 = 32.
            QCOMPARE(hw.ram_gb, std::optional<std::int64_t>(32));
            // 512110190592 bytes / 1024^3 is about 476.9, shown rounded as 477.
            QCOMPARE(hw.disks, std::vector<std::string>{"477 GB NVMe (C:)"});
            QCOMPARE(hw.public_ip, std::string("127.0.0.1"));
            // The detected notebook type rebuilt the page; its audio and video
            // card now waits for a judged test.
            QTRY_COMPARE_WITH_TIMEOUT(
                QString::fromStdString(core::config_text(core::load_configuration(), "computer_type")),
                QStringLiteral("NB"), 20000);
        }
        // The client is a local variable, so the global pointer is cleared before it goes out of
        // scope.
        core::set_http_client(nullptr);
        // The logger is a singleton that outlives this slot, so its file sink is dropped while the
        // temporary directory still exists.
        core::Logger::instance().set_file_sink(nullptr);
    }

    void unreachable_echo_service_gives_unavailable()
    {
        // Port 0 lets the system pick a free port; closing the listener leaves a known port number
        // on which connections are refused.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const quint16 port = server.serverPort();
        server.close();
        test::ScopedEnv settings_file("VORADORIVA_SETTINGS", m_kit.var("KIT_SETTINGS").toStdString());
        core::Settings settings = core::load_settings().settings;
        net::CurlHttpClient http(settings.extra_ca_file);
        core::set_http_client(&http);
        settings.public_ip_url = QStringLiteral("https://127.0.0.1:%1/ip/").arg(port).toStdString();
        core::set_settings(settings);
        QCOMPARE(core::fetch_public_ip(), std::string("Unavailable"));
        // Only the address changes while the client stays the same, so this also shows that the
        // probe reads the current settings on each call and does not hold on to the earlier
        // failure.
        settings.public_ip_url = m_kit.var("KIT_BASE_URL").toStdString() + "ip/";
        core::set_settings(settings);
        QCOMPARE(core::fetch_public_ip(), std::string("127.0.0.1"));
        core::set_http_client(nullptr);
    }
};

// Creates the application object before any slot runs, which initTestCase relies on when it
// dereferences qApp.
QTEST_MAIN(TstDashboardKit)
#include "tst_dashboard_kit.moc"
