// A deployment cut short the hard way, against a private instance of the
// server kit: the application (started as the program starts, in a child
// process of this test) gets its keys from the kit, the technician picks the
// "Light" preset and starts; the process is killed while a step runs. The next
// start offers the resume with the right counts, and the resumed run ends with
// its session log and its report in the kit's storage; a restore point comes
// first in both runs (the PowerShell stand-in answers for its script).
//
// The child is this executable in a harness mode that starts the application
// exactly as main() does and then acts as the technician through the window's
// own input: the shipped program carries no switch that starts a deployment.
#include "../app_harness.h"
#include "core/deployment_state.h"
#include "core/step_log.h"
#include "support_env.h"
#include "support_kit.h"

#include <QProcess>
#include <QtTest>

#include <filesystem>
#include <nlohmann/json.hpp>

using namespace voradoriva;
using ui::material::PageDialog;
using ui::pages::DeploymentPage;
using ui::shell::MainWindow;

namespace {

using namespace test::harness;

// --- the child: the application and the technician -------------------------------------------

// "start": Light preset, start, then wait to be killed. "resume": answer the
// question, start the re-checked selection, answer the reboot question.
void act(MainWindow& window, const QString& mode)
{
    DeploymentPage& page = open_deployment_page(window);
    if (mode == QLatin1String("start")) {
        if (open_dialog(window))
            fail("a resume question on a fresh machine");
        QTest::keyClick(window.windowHandle(), Qt::Key_F2);
        report({{"event", "selected"}, {"tweaks", page.selection()->checkedTweakCount()}});
        start_deployment(window);
        report({{"event", "started"}});
        return;  // runs until the parent kills the process
    }
    wait_until([&] { return open_dialog(window) != nullptr; }, "the resume question");
    PageDialog* question = open_dialog(window);
    report(
        {{"event", "question"}, {"title", question->title().toStdString()}, {"text", question->text().toStdString()}});
    QTest::mouseClick(question->action(QStringLiteral("Resume")), Qt::LeftButton);
    report({{"event", "rechecked"}, {"ids", page.selection()->checkedIds()}});
    start_deployment(window);
    wait_until([&] { return open_dialog(window) != nullptr; }, "the end of the run");
    PageDialog* end = open_dialog(window);
    report({{"event", "finished"}, {"title", end->title().toStdString()}, {"text", end->text().toStdString()}});
    QTest::mouseClick(end->action(QStringLiteral("No, I'll do it later")), Qt::LeftButton);
    report({{"event", "answered"}, {"running", window.state().deployment_running}});
}

// The application in its harness mode.
class E2EProcess : public AppProcess {
public:
    E2EProcess(const QProcessEnvironment& env, const QString& mode)
        : AppProcess(env, QStringLiteral("VR_DEPLOYMENT_E2E_CHILD"), mode, QStringLiteral(VR_DATA_DIR))
    {
    }
};

}  // namespace

class TstDeploymentE2E : public QObject {
    Q_OBJECT

private:
    test::kit::Instance m_kit;

private slots:
    void initTestCase()
    {
        if (auto why = test::kit::unavailable())
            QSKIP(("server kit unavailable: " + *why).c_str());
        QVERIFY2(m_kit.start(), m_kit.error().c_str());
        QVERIFY2(!m_kit->settings_file().empty(), m_kit->run_dir.c_str());
    }

    void cleanupTestCase() { m_kit.stop(); }

    void killed_mid_run_then_resumed_on_the_next_start()
    {
        test::TempDir dir;
        const auto bin = dir / "bin";
        // Each step takes a while, so the kill lands mid-run; cmd.exe also
        // answers the serial and model query of the session header.
        // PowerShell's answer also stands for the restore point script's.
        const std::vector<std::string> answer = {
            "print", "SN-4711",           "print", "Model X", "print", "Restore point: VoradoRiva deployment",
            "print", "Sequence number: 3"};
        std::vector<std::string> slow = answer;
        slow.insert(slow.end(), {"sleep", "1500", "exit", "0"});
        for (const char* tool : {"cmd.exe", "powershell.exe", "winget"})
            test::install_standin(bin, tool, slow);
        test::install_standin(bin, "taskkill", {"exit", "0"});
        test::install_standin(bin, "shutdown", {"record", (dir / "shutdown.record").string()});
        QProcessEnvironment env = app_environment(dir, bin, "PC-E2E");
        env.insert("VORADORIVA_SETTINGS", QString::fromStdString(m_kit->settings_file()));
        test::ScopedEnv programdata("PROGRAMDATA", (dir / "programdata").string());

        // First start: Light, started, killed while the fourth task runs.
        {
            E2EProcess app(env, "start");
            auto selected = app.next("selected");
            QVERIFY2(selected["event"] == "selected", selected.dump().c_str());
            QCOMPARE(selected["tweaks"].get<int>(), 18);
            auto started = app.next("started");
            QVERIFY2(started["event"] == "started", started.dump().c_str());
            const bool mid_run = QTest::qWaitFor(
                [] {
                    auto state = core::load_state();
                    return state && std::count_if(state->tasks.begin(), state->tasks.end(),
                                                  [](const auto& t) { return t.status == "success"; }) == 3;
                },
                kWait);
            QVERIFY(mid_run);
            app.kill();
        }
        auto state = core::load_state();
        QVERIFY(state);
        QVERIFY(!state->finished);
        QCOMPARE(state->tasks.size(), std::size_t(21));  // the restore point's task included

        // Second start: the question, the resumed run, its log in the storage.
        for (const char* tool : {"cmd.exe", "powershell.exe", "winget"})
            test::install_standin(bin, tool, answer);
        E2EProcess app(env, "resume");
        auto question = app.next("question");
        QVERIFY2(question["event"] == "question", question.dump().c_str());
        QCOMPARE(question["title"].get<std::string>(), std::string("Unfinished Deployment Found"));
        QCOMPARE(question["text"].get<std::string>(),
                 std::string("A previous deployment was interrupted (3/21 tasks completed).\n"
                             "Resume the remaining 18 task(s)?"));
        auto rechecked = app.next("rechecked");
        QCOMPARE(rechecked["ids"].size(), std::size_t(17));
        auto finished = app.next("finished");
        QVERIFY2(finished["event"] == "finished", finished.dump().c_str());
        QCOMPARE(finished["title"].get<std::string>(), std::string("Deployment Finished"));
        QCOMPARE(finished["text"].get<std::string>(),
                 std::string("20 succeeded.\n\nDo you want to reboot the system now?"));
        auto answered = app.next("answered");
        QVERIFY2(answered["event"] == "answered" && answered["running"] == false, answered.dump().c_str());

        // The upload runs on its own thread after the run; the kit stores it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !m_kit->stored_files("DeploymentLogs").empty() &&
                       !m_kit->stored_files("DeploymentReports").empty();
            },
            kWait));
        app.kill();
        const auto uploads = m_kit->stored_files("DeploymentLogs");
        QCOMPARE(uploads.size(), std::size_t(1));  // the killed run never reached its footer
        const std::string uploaded = test::read_text(uploads[0]);
        if (qEnvironmentVariableIsSet("VR_E2E_SHOW"))
            std::fprintf(stderr, "%s\n", uploaded.c_str());
        QVERIFY2(uploads[0].filename().string().find("_PC-E2E.log") != std::string::npos, uploads[0].c_str());
        for (const char* part :
             {"SESSION START: ", "User: tech", "PC: PC-E2E", "Serial: SN-4711", "Model: Model X",
              "Starting: Empty Recycling Bin via bat", "Restore point created: VoradoRiva deployment (sequence 3)",
              "SESSION END: ", "20 succeeded."})
            QVERIFY2(uploaded.find(part) != std::string::npos, part);
        const std::string day_log = test::read_text(core::step_log_path(std::chrono::system_clock::now()));
        QVERIFY(day_log.find("] Resumed interrupted deployment: 17 task(s) re-checked.\r\n") != std::string::npos);
        QVERIFY(day_log.find("] User postponed reboot.\r\n") != std::string::npos);
        QVERIFY(uploaded.find("User postponed reboot.") == std::string::npos);
        QVERIFY(!std::filesystem::exists(dir / "shutdown.record"));
        // The resumed run's report went to the storage as well, with its restore point.
        const std::string report = test::read_text(m_kit->stored_files("DeploymentReports").front());
        QVERIFY(report.find("VoradoRiva deployment (sequence 3)") != std::string::npos);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("VR_DEPLOYMENT_E2E_CHILD")) {
        const QString mode = qEnvironmentVariable("VR_DEPLOYMENT_E2E_CHILD");
        return test::harness::start_application(argc, argv, [mode](MainWindow& window) { act(window, mode); });
    }
    QApplication app(argc, argv);
    TstDeploymentE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deployment_e2e.moc"
