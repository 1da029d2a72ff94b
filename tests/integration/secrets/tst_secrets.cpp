// Where the secrets go, after a full run of the program against a private
// instance of the server kit: the lab Wi-Fi join from the offline screen, then
// the gate, the customer look-up, the update check, a deployment with its
// end-of-run uploads (step log and report), an error alert, an offline domain join and a link opened
// in a private window. No key value, upload address, Wi-Fi pass phrase or
// domain join blob content may be left in any file of the data folder (logs
// included) or of the temporary folder; the deployment's task children get
// the three keys in their environment, every other child (the WMI queries
// behind the computer type and the serial/model header, netsh, djoin, the
// browser) gets none of them.
#include "../app_harness.h"
#include "support_env.h"
#include "ui/link_ui.h"
#include "ui/material/widgets.h"
#include "ui/pages/domain_join_page.h"
#include "ui/shell/start_screens.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <nlohmann/json.hpp>

using namespace voradoriva;
using namespace voradoriva::test::harness;
using ui::shell::MainWindow;

namespace {

const QString kModeVariable = QStringLiteral("VR_SECRETS_CHILD");
constexpr const char* kKeyNames[] = {"HUDU_API_KEY", "ATERA_API_KEY", "POWER_AUTOMATE_UPLOAD_URL"};
const std::string kPassphrase = "Lab-Pass-7f3c9e1d-Phrase";
// What a provisioning blob file holds: the computer account's machine password among it.
const std::string kBlobContent = "ARAIAMzMzMz4BgAAAAAAAAAAAgABAAAA-Blob-5d1e7a93-Secret";
constexpr int kDomainJoinPage = 4;  // the rail's fifth destination

// --- the child: the technician ------------------------------------------------------------------

// "offline": the Wi-Fi button of the offline screen. "full": wait for the
// main layout, run a small deployment, raise an error, apply a domain join
// blob, open a link.
void act(MainWindow& window, const QString& mode)
{
    if (mode == QLatin1String("offline")) {
        wait_until([&] { return window.currentScreen() == window.offlineScreen(); }, "the offline screen");
        QTest::mouseClick(window.offlineScreen()->connectButton(), Qt::LeftButton);
        report({{"event", "connecting"}});
        return;
    }
    auto& page = open_deployment_page(window);
    // One program, the Light preset's batch and PowerShell tweaks.
    QTest::keyClick(window.windowHandle(), Qt::Key_F2);
    QTest::mouseClick(page.selection()->checkBox("VideoLAN.VLC"), Qt::LeftButton);
    start_deployment(window);
    wait_until([&] { return open_dialog(window) != nullptr; }, "the end of the run", 5 * kWait);
    answer(*open_dialog(window), "No, I'll do it later");
    core::log_error("Secrets sweep: a deliberate error for the alert");

    // The blob the technician picks; only its path may travel.
    const QString blob = qEnvironmentVariable("VR_SECRETS_BLOB");
    open_page(window, kDomainJoinPage);
    auto* join = dynamic_cast<ui::pages::DomainJoinPage*>(window.mainLayout()->currentPage());
    auto* tabs = join ? join->findChild<QTabWidget*>(QStringLiteral("tabs")) : nullptr;
    if (!tabs)
        fail("the rail did not open the Domain Join page");
    join->set_file_dialogs({}, [blob](const QString&, const QString&) { return blob; });
    tabs->setCurrentIndex(1);
    QTest::mouseClick(join->findChild<ui::material::SpinnerButton*>(QStringLiteral("apply")), Qt::LeftButton);
    auto reboot = [&] { return window.findChild<ui::material::PageDialog*>(QStringLiteral("domainJoinRebootDialog")); };
    wait_until([&] { return reboot() != nullptr; }, "the reboot question");
    answer(*reboot(), "No, I'll do it later");

    // A private window: the browser is a child of its own.
    ui::open_link(window, QStringLiteral("https://portal.example/login"));
    report({{"event", "done"}});
}

// --- the parent --------------------------------------------------------------------------------

QStringList files_under(const std::filesystem::path& dir)
{
    QStringList files;
    QDirIterator it(QString::fromStdString(dir.string()), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

std::vector<nlohmann::json> recorded_calls(const std::filesystem::path& file)
{
    std::vector<nlohmann::json> calls;
    const std::string text = test::read_text(file);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        calls.push_back(nlohmann::json::parse(text.substr(start, end - start), nullptr, false));
    return calls;
}

}  // namespace

class TstSecrets : public QObject {
    Q_OBJECT

private:
    test::Kit m_kit;

private slots:
    void initTestCase() { VR_HARNESS_START_KIT(m_kit); }

    void no_secret_in_files_and_keys_only_for_deployment_children()
    {
        // The secrets this run knows: the key set as the kit configured it, the pass phrase.
        const std::string auth_ini = test::read_text((m_kit.runDir() + "/conf/auth.ini").toStdString());
        const auto atera = QRegularExpression(QStringLiteral("ATERA_API_KEY = \"([^\"]+)\""))
                               .match(QString::fromStdString(auth_ini))
                               .captured(1)
                               .toStdString();
        const std::map<std::string, std::string> keys = {
            {"HUDU_API_KEY", m_kit.var("KIT_HUDU_API_KEY").toStdString()},
            {"ATERA_API_KEY", atera},
            {"POWER_AUTOMATE_UPLOAD_URL", m_kit.var("KIT_UPLOAD_URL").toStdString()}};
        for (const auto& [name, value] : keys)
            QVERIFY2(value.size() >= 8, name.c_str());
        std::map<std::string, std::string> secrets = keys;
        secrets["upload signature"] =
            keys.at("POWER_AUTOMATE_UPLOAD_URL").substr(keys.at("POWER_AUTOMATE_UPLOAD_URL").find("sig=") + 4);
        secrets["Wi-Fi pass phrase"] = kPassphrase;

        test::TempDir dir;
        const auto bin = dir / "bin";
        const auto calls = dir / "calls.jsonl";
        std::string names;
        for (const char* name : kKeyNames)
            names += std::string(names.empty() ? "" : ",") + name;
        for (const char* tool : {"cmd.exe", "powershell.exe", "winget", "djoin", "chrome.exe"})
            test::install_standin(
                bin, tool,
                {"record-call", calls.string(), tool, names, "print", "SN-4711", "print", "Model X", "exit", "0"});
        test::install_standin(bin, "taskkill", {"exit", "0"});
        test::install_standin(bin, "shutdown", {"exit", "0"});
        for (const char* sub : {"tmp", "settings"})
            std::filesystem::create_directories(dir / sub);
        const auto offline_settings = dir / "settings" / "offline.toml";
        const auto kit_settings = dir / "settings" / "kit.toml";
        // Top-level keys come before the kit file's tables.
        const std::string passphrase_line = "lab_wifi_passphrase = \"" + kPassphrase + "\"\n";
        test::write_text(offline_settings, passphrase_line + "base_url = \"https://127.0.0.1:9/\"\n");
        test::write_text(kit_settings, passphrase_line + test::read_text(m_kit.var("KIT_SETTINGS").toStdString()));
        const auto data_dir = dir / "programdata" / "VoradoRiva";
        std::filesystem::create_directories(data_dir);
        // A stored customer number: the look-up runs at start. Links open in a private window.
        test::write_text(data_dir / "velmor_config.json", R"({"customer_id": "00042", "open_links_incognito": true})");
        // The browser as the registry names it; a blob where the technician keeps it.
        const auto registry = dir / "registry.json";
        test::write_text(registry,
                         nlohmann::json({{"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe",
                                          {{"", {{"type", "REG_SZ"}, {"data", (bin / "chrome.exe").string()}}}}}})
                             .dump());
        const auto blob = dir / "blobs" / "PC-SECRETS.txt";
        std::filesystem::create_directories(blob.parent_path());
        test::write_text(blob, kBlobContent);
        secrets["domain join blob"] = kBlobContent;

        QProcessEnvironment env = app_environment(dir, bin, "PC-SECRETS");
        for (const char* name : kKeyNames)
            env.remove(name);
        env.insert("TMPDIR", QString::fromStdString((dir / "tmp").string()));
        env.insert("VORADORIVA_SHELL_LOG", QString::fromStdString((dir / "shell.log").string()));
        env.insert("VORADORIVA_REGISTRY_FILE", QString::fromStdString(registry.string()));
        env.insert("VR_SECRETS_BLOB", QString::fromStdString(blob.string()));
        auto count_calls = [&](const char* needle) {
            const auto recorded = recorded_calls(calls);
            return std::count_if(recorded.begin(), recorded.end(), [&](const nlohmann::json& call) {
                return call.is_object() && call.dump().find(needle) != std::string::npos;
            });
        };

        // No server: the lab Wi-Fi from the offline screen (its profile holds the pass phrase).
        {
            env.insert("VORADORIVA_SETTINGS", QString::fromStdString(offline_settings.string()));
            AppProcess app(env, kModeVariable, QStringLiteral("offline"), QStringLiteral(VR_DATA_DIR));
            const auto connecting = app.next("connecting");
            QVERIFY2(connecting["event"] == "connecting", connecting.dump().c_str());
            QVERIFY(QTest::qWaitFor([&] { return count_calls("connect name=") > 0; }, kWait));
            QTest::qWait(1000);  // the profile file goes right after the second netsh
        }

        // With the kit: gate, look-up, update check, deployment, upload, error alert.
        const QString storage = m_kit.var("KIT_STORAGE_DIR");
        auto stored = [&](const char* category) {
            return !files_under((storage + "/" + category).toStdString()).isEmpty();
        };
        {
            env.insert("VORADORIVA_SETTINGS", QString::fromStdString(kit_settings.string()));
            AppProcess app(env, kModeVariable, QStringLiteral("full"), QStringLiteral(VR_DATA_DIR));
            const auto done = app.next("done", 5 * kWait);
            QVERIFY2(done["event"] == "done", done.dump().c_str());
            QVERIFY2(QTest::qWaitFor([&] { return count_calls("--incognito") > 0; }, kWait),
                     "the browser never started");
            QVERIFY2(QTest::qWaitFor(
                         [&] { return stored("DeploymentLogs") && stored("DeploymentReports") && stored("AppErrors"); },
                         kWait),
                     qPrintable(files_under(storage.toStdString()).join('\n')));
            // The look-up and the update check reached the kit.
            const std::string access_log = m_kit.var("KIT_RUN_DIR").toStdString() + "/logs/access.log";
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             const std::string log = test::read_text(access_log);
                             return log.find("/hudu/api/v1/companies") != std::string::npos &&
                                    log.find("version.txt") != std::string::npos;
                         },
                         kWait),
                     test::read_text(access_log).c_str());
        }

        // Every file the program could have left behind, and the run's report as it was uploaded.
        QStringList swept = files_under(data_dir) + files_under(dir / "tmp") +
                            files_under((storage + "/DeploymentReports").toStdString());
        QVERIFY(swept.size() > 3);
        for (const char* expected : {"app.log", ".html"})
            QVERIFY2(std::any_of(swept.begin(), swept.end(), [&](const QString& f) { return f.endsWith(expected); }),
                     qPrintable(expected + (": " + swept.join('\n'))));
        for (const QString& file : swept) {
            const std::string content = test::read_text(file.toStdString());
            for (const auto& [what, value] : secrets)
                QVERIFY2(content.find(value) == std::string::npos,
                         qPrintable(QStringLiteral("%1 found in %2").arg(QString::fromStdString(what), file)));
        }

        // Who got the keys: deployment tasks all three, every other child none.
        int tasks = 0, others = 0;
        for (const auto& call : recorded_calls(calls)) {
            QVERIFY2(call.is_object(), "a torn call record");
            const std::string args = call["args"].dump();
            // One of the deployment's shipped batch or PowerShell scripts; winget
            // and the dashboard's hardware script are not among them.
            const bool task = std::any_of(call["args"].begin(), call["args"].end(), [](const nlohmann::json& arg) {
                const std::string a = arg.get<std::string>();
                if (a.find("getHardwareInfo.ps1") != std::string::npos)
                    return false;
                for (const char* dir : {"scripts/bat/", "scripts/ps1/", "scripts\\bat\\", "scripts\\ps1\\"})
                    if (a.find(dir) != std::string::npos)
                        return true;
                return false;
            });
            (task ? tasks : others) += 1;
            for (const char* name : kKeyNames) {
                const auto& value = call["env"][name];
                if (task)
                    QVERIFY2(value.is_string() && value.get<std::string>() == keys.at(name),
                             qPrintable(QStringLiteral("%1 missing for %2")
                                            .arg(QString::fromLatin1(name), QString::fromStdString(args))));
                else
                    QVERIFY2(value.is_null(),
                             qPrintable(QStringLiteral("%1 given to %2")
                                            .arg(QString::fromLatin1(name), QString::fromStdString(args))));
            }
        }
        QVERIFY(tasks > 3);
        QVERIFY2(count_calls("Get-WmiObject") > 0 && count_calls("netsh") > 0, "no query or netsh child seen");
        QVERIFY2(count_calls("/requestodj") == 1 && count_calls("--incognito") == 1, "no djoin or browser child seen");
        QVERIFY(others > 3);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("VR_SECRETS_CHILD")) {
        const QString mode = qEnvironmentVariable("VR_SECRETS_CHILD");
        return start_application(argc, argv, [mode](MainWindow& window) { act(window, mode); });
    }
    QApplication app(argc, argv);
    TstSecrets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secrets.moc"
