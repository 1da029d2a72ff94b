#include "core/deployment_catalog.h"
#include "core/downloads.h"
#include "core/logging.h"
#include "core/version.h"
#include "deployment_run_support.h"
#include "platform/power.h"
#include "platform/process.h"
#include "platform/system_info.h"

#include <thread>
#include <tuple>

using namespace voradoriva;
using namespace std::chrono_literals;
using voradoriva::test::DeploymentFixture;

namespace {

// These texts serve twice, as catalogue ids and as script paths under the resource folder.
// kCopilot is the exception: it is a package id for winget.
const std::string kFastBoot = R"(scripts\bat\disableFastBoot.bat)";
const std::string kWidgets = R"(scripts\bat\disableWidgets.bat)";
const std::string kNotifications = R"(scripts\ps1\clearNotifications.ps1)";
const std::string kRunHistory = R"(scripts\bat\clearRunHistory.bat)";
const std::string kChrome = R"(scripts\bat\installChrome.bat)";
const std::string kM365 = R"(scripts\bat\installMicrosoft365Apps.bat)";
const std::string kPinScript = R"(scripts\ps1\setTaskbarPrograms.ps1)";
const std::string kCopilot = "9NHT9RB2F4HD";

// The rule of 60 signs that frames a session in the step log.
std::string equals() { return std::string(60, '='); }

// Writing and searching take the same lock, because log lines may arrive from the run's thread
// while a test looks at them.
class CapturingSink : public core::LogSink {
public:
    void write(const core::LogRecord&, const std::string& line) override
    {
        std::lock_guard lock(m_mutex);
        lines.push_back(line);
    }
    std::vector<std::string> matching(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                found.push_back(l);
        return found;
    }
    std::vector<std::string> lines;

private:
    std::mutex m_mutex;
};

}  // namespace

// Seven writes are one at the start, one for each of the five tasks with the two framing steps,
// and one when the run is marked finished: 1 + 5 + 1.
TEST_F(DeploymentFixture, ThreeTasksWriteStateSevenTimesAndAFullStepLog)
{
    write_script(kFastBoot, {"print", "fast boot off"});
    // This step runs detached, so its text must turn up neither in the step log nor in an output
    // event.
    write_script(kWidgets, {"print", "never seen", "exit", "0"});
    write_script(kNotifications, {"print", "partial", "eprint", "Access denied", "exit", "1"});
    // Given in reverse on purpose: the log below shows that the run follows the catalogue, with
    // fast boot first.
    run(core::collect_tasks({kNotifications, kWidgets, kFastBoot}));

    EXPECT_EQ(state_writes, 7);
    auto state = core::load_state();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->finished);
    EXPECT_EQ(status_of(kNotifications), "failed");
    EXPECT_EQ(status_of(R"(scripts\bat\finishDeployment.bat)"), "success");

    const std::string header = "\r\n" + equals() + "\r\nSESSION START: T\r\nVersion: " + core::VELMOR_TOOL_VERSION() +
                               "\r\nUser: tech\r\nPC: TESTPC\r\nSerial: SN-1\r\nModel: Box\r\nCustomer: Unknown\r\n"
                               "Type: PC\r\n" +
                               equals() + "\r\n";
    // A step without output gets no output section, as with the last one. A failed step gets
    // "Error in" instead, with its standard output ahead of its error output.
    EXPECT_EQ(normalized(step_log()), header +
                                          "Starting: Preparing Deployment via bat\r\n"
                                          "Output from Preparing Deployment:\r\nprepared\r\n"
                                          "Finished: Preparing Deployment - Status: success (Ns)\r\n"
                                          "Starting: Disable Fast Boot via bat\r\n"
                                          "Output from Disable Fast Boot:\r\nfast boot off\r\n"
                                          "Finished: Disable Fast Boot - Status: success (Ns)\r\n"
                                          "Starting: Remove Widgets from Taskbar via bat\r\n"
                                          "Finished: Remove Widgets from Taskbar - Status: success (Ns)\r\n"
                                          "Starting: Clear Notifications via ps1\r\n"
                                          "Error in Clear Notifications: partial\r\nAccess denied\r\n"
                                          "Finished: Clear Notifications - Status: failed (Ns)\r\n"
                                          "Starting: Finishing Deployment via bat\r\n"
                                          "Finished: Finishing Deployment - Status: success (Ns)\r\n" +
                                          std::string(60, '-') + "\r\nSESSION END: T\r\n4 succeeded, 1 failed.\r\n" +
                                          equals() + "\r\n");

    // Exact command lines; a tweaks-only run leaves winget's sources alone.
    EXPECT_EQ(calls("cmd.exe"), "[\"/c\"," + resource_json("scripts/bat/prepareDeployment.bat") +
                                    "]\n"
                                    "[\"/c\"," +
                                    resource_json("scripts/bat/disableFastBoot.bat") +
                                    "]\n"
                                    "[\"/c\"," +
                                    resource_json("scripts/bat/disableWidgets.bat") +
                                    "]\n"
                                    "[\"/c\"," +
                                    resource_json("scripts/bat/finishDeployment.bat") + "]\n");
    EXPECT_EQ(calls("powershell.exe"), "[\"-ExecutionPolicy\",\"Bypass\",\"-File\"," +
                                           resource_json("scripts/ps1/clearNotifications.ps1") + "]\n");
    EXPECT_FALSE(std::filesystem::exists(tools / "winget.log"));

    EXPECT_EQ(observer.events_starting("finished"),
              (std::vector<std::string>{"finished 0 success Completed", "finished 1 success Completed",
                                        "finished 2 success Completed", "finished 3 failed Error (Code: 1)",
                                        "finished 4 success Completed"}));
    EXPECT_FALSE(observer.has("output 2"));  // the detached step has no panel
    EXPECT_TRUE(observer.has("progress 5/5"));
    ASSERT_TRUE(observer.summary);
    EXPECT_FALSE(observer.summary->cancelled);
    EXPECT_FALSE(observer.summary->step_log_error);

    // The upload runs in the background after the run has ended, so it has to be waited for. As
    // this is the first run in a fresh folder, its part is the whole log.
    auto sent = uploads.wait_for(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].category, "DeploymentLogs/2025-06");
    EXPECT_EQ(sent[0].filename, "2025-06-30T10_00_00_TESTPC.log");
    EXPECT_EQ(sent[0].content, step_log());
}

TEST_F(DeploymentFixture, MissingPackageIsSuccessOnlyForAnUninstall)
{
    standin("winget", {"print", "No installed package found matching input criteria.", "exit", "0x8A150014"});
    run(core::collect_tasks({kCopilot, "Valve.Steam"}));

    // Steam is task 1 although it was asked for second, because programs come before tweaks. The
    // same exit code fails the install but counts as done for the uninstall, whose goal is already
    // met.
    EXPECT_EQ(observer.events_starting("finished 1"),
              (std::vector<std::string>{"finished 1 failed Error (Code: 2316632084)"}));
    EXPECT_EQ(observer.events_starting("finished 2"),
              (std::vector<std::string>{"finished 2 success Already not installed"}));
    // Neither result may enter the list of installed programs, which later feeds the pin script.
    EXPECT_TRUE(core::load_installed_programs().empty());
    // Both refresh calls return an error here and the run goes on regardless. The uninstall is
    // passed no package agreement switch, unlike the install.
    EXPECT_EQ(calls("winget"), "[\"source\",\"reset\",\"--force\"]\n[\"source\",\"update\"]\n"
                               "[\"install\",\"--id\",\"Valve.Steam\",\"--silent\",\"--disable-interactivity\","
                               "\"--accept-package-agreements\",\"--accept-source-agreements\",\"--force\"]\n"
                               "[\"uninstall\",\"--id\",\"9NHT9RB2F4HD\",\"--silent\",\"--disable-interactivity\","
                               "\"--accept-source-agreements\",\"--force\"]\n");
    EXPECT_NE(step_log().find("Output from Uninstall Microsoft Copilot:\r\nNo installed package found"),
              std::string::npos);
    // The failed install names its code in the step log and its row; the uninstall's success does not.
    EXPECT_NE(step_log().find("] Exit code 2316632084 of Steam: APPINSTALLER_CLI_ERROR_NO_APPLICATIONS_FOUND "
                              "(0x8A150014): No packages found\r\n"),
              std::string::npos);
    EXPECT_EQ(step_log().find("Exit code 2316632084 of Uninstall"), std::string::npos);
}

TEST_F(DeploymentFixture, OnlyTheScriptsGetTheServiceKeys)
{
    // Sets the three keys for the length of this test, so their values can be searched for in the
    // output of the children.
    test::ScopedServiceKeys keys{
        {{"HUDU_API_KEY", "h-key"}, {"ATERA_API_KEY", "a-key"}, {"POWER_AUTOMATE_UPLOAD_URL", "https://flow.test/x"}}};
    // With the keys, the folder for what the scripts download (elevated, one only administrators can change).
    const std::vector<std::string> print_keys{
        "env", "HUDU_API_KEY",        "env", "ATERA_API_KEY", "env", "POWER_AUTOMATE_UPLOAD_URL",
        "env", "VORADORIVA_DOWNLOADS"};
    write_script(R"(scripts\bat\prepareDeployment.bat)", print_keys);
    write_script(kFastBoot, print_keys);
    write_script(kNotifications, print_keys);
    standin("winget", {"env", "HUDU_API_KEY", "env", "ATERA_API_KEY", "exit", "0"});
    run(core::collect_tasks({kNotifications, kFastBoot, "Valve.Steam"}));

    // The expected folder is asked from the program itself. It must not be empty, or the
    // comparison below would also accept a variable without a value.
    const std::string downloads = core::prepare_script_download_dir().value_or("");
    ASSERT_FALSE(downloads.empty());
    // Starts with the colon that ends the heading "Output from <name>", so the values must follow
    // directly and in this order.
    const std::string keys_seen = ":\r\nh-key\r\na-key\r\nhttps://flow.test/x\r\n" + downloads + "\r\n";
    const std::string log = step_log();
    // Covers a framing step, a batch file and a PowerShell script, which are started by different
    // command lines.
    for (const std::string name : {"Preparing Deployment", "Disable Fast Boot", "Clear Notifications"})
        EXPECT_NE(log.find("Output from " + name + keys_seen), std::string::npos) << name << "\n" << log;
    // "<unset>" is printed for a variable that the child does not have, so the keys did not reach
    // winget.
    EXPECT_NE(log.find("Output from Steam:\r\n<unset>\r\n<unset>\r\n"), std::string::npos) << log;
}

TEST_F(DeploymentFixture, FirefoxOnAustrianGermanInstallsTheGermanPackage)
{
    test::ScopedEnv austrian("VORADORIVA_UI_LOCALE", "de-AT");
    // Windows reports its own UI language; the German test prefix gives de-DE.
    const std::string detected = platform::system_ui_locale();
    // Without a German language tag there would be no German package to expect, so the test is
    // skipped, not failed.
    if (detected.rfind("de-", 0) != 0)
        GTEST_SKIP() << "the system UI language is " << detected << ", not a German one";
    run(core::collect_tasks({"Mozilla.Firefox"}));

    // The closing quote and comma in the pattern make sure that the id ends after ".de".
    EXPECT_NE(calls("winget").find("[\"install\",\"--id\",\"Mozilla.Firefox.de\","), std::string::npos);
    // The program is recorded under its catalogue id, not under the id of the language package, so
    // later lookups in the catalogue still find it.
    EXPECT_EQ(core::load_installed_programs(), (std::vector<std::string>{"Mozilla.Firefox"}));
    EXPECT_NE(step_log().find("Locale-aware install for Mozilla Firefox: detected '" + detected +
                              "', using ID 'Mozilla.Firefox.de'\r\n"),
              std::string::npos);

    struct Case {
        std::optional<std::string> tag;
        std::string id;
    };
    // The language part decides, so "it-CH" gives the Italian package. A language without its own
    // package, a tag in the wrong letter case and a missing tag fall back to the plain id.
    for (const auto& c : std::vector<Case>{{"de-DE", "Mozilla.Thunderbird.de"},
                                           {"it-CH", "Mozilla.Thunderbird.it"},
                                           {"fr-FR", "Mozilla.Thunderbird"},
                                           {"DE-de", "Mozilla.Thunderbird"},
                                           {std::nullopt, "Mozilla.Thunderbird"}})
        EXPECT_EQ(core::get_locale_aware_winget_id("Mozilla.Thunderbird", c.tag), c.id);
}

TEST_F(DeploymentFixture, PinScriptGetsEveryInstalledProgramsTargetsInCatalogueOrder)
{
    // Puts one program from an earlier run and one id that the catalogue no longer has into the
    // list. The first must add its pin targets, the second must add nothing.
    core::record_installed_program(kM365);  // installed by an earlier run
    core::record_installed_program("retired.program.id");
    write_script(kChrome, {"exit", "0"});
    write_script(kPinScript, {"exit", "0"});
    // The pin script is asked for first but runs after Chrome, since programs come before tweaks.
    // Chrome is therefore recorded in time to be passed along.
    run(core::collect_tasks({kPinScript, kChrome}));

    // "Google Chrome" leads although it was recorded last, because the arguments follow the
    // catalogue and not the order of installation.
    EXPECT_EQ(calls("powershell.exe"), "[\"-ExecutionPolicy\",\"Bypass\",\"-File\"," +
                                           resource_json("scripts/ps1/setTaskbarPrograms.ps1") +
                                           ",\"Google Chrome\",\"Word\",\"Excel\",\"PowerPoint\",\"Outlook\"]\n");
}

TEST_F(DeploymentFixture, CancelDuringSourceRefreshCancelsEveryTask)
{
    // Keeps the first refresh call busy for 1.5 seconds, long enough for the cancel to arrive
    // while it runs.
    standin("winget", {"sleep", "1500"});
    core::DeploymentRun run(observer, uploads.services(), timings);
    ASSERT_TRUE(run.start(core::collect_tasks({"Mozilla.Firefox", kFastBoot})));
    // Waits up to 4 seconds for the log that winget leaves on starting, so the cancel does not
    // come before the refresh.
    for (int i = 0; i < 200 && !std::filesystem::exists(tools / "winget.log"); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(run.request_cancel());
    EXPECT_FALSE(run.request_cancel());  // one-shot
    run.wait();

    ASSERT_TRUE(observer.summary);
    EXPECT_TRUE(observer.summary->cancelled);
    // Four are the two selected tasks and the two framing steps. Even the preparation has not
    // started, since the refresh comes first.
    EXPECT_EQ(observer.summary->text, "0 succeeded, 4 not started (cancelled).");
    EXPECT_TRUE(observer.events_starting("start").empty());
    EXPECT_EQ(state_writes, 6);  // start, one per unstarted task, finished
    // The cancel ends the refresh as well.
    EXPECT_EQ(calls("winget"), "[\"source\",\"reset\",\"--force\"]\n");
    // No batch file was launched, not even the one for finishing.
    EXPECT_FALSE(std::filesystem::exists(tools / "cmd.exe.log"));
    std::string log = normalized(step_log());
    EXPECT_NE(log.find("Cancel requested by user.\r\nDeployment cancelled by user. 4 task(s) skipped.\r\n---"),
              std::string::npos);
}

// A hung source refresh ends by its limit or by Skip, and the run goes on.
TEST_F(DeploymentFixture, HungSourceRefreshEndsByItsLimitOrBySkipAndTheRunGoesOn)
{
    for (const bool by_skip : {false, true}) {
        SCOPED_TRACE(by_skip ? "skip" : "limit");
        // The log serves as the sign that winget is running, so the one from the previous pass has
        // to go first.
        std::filesystem::remove(tools / "winget.log");
        standin("winget", {"hang"});
        // In the skip pass the limit of a minute is far away, so just the skip can end the
        // refresh; in the other pass 300 ms end it without help.
        timings.source_refresh_limit = by_skip ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(300);
        // Both passes share one observer, so the end of this run is told by one more "end" event
        // than before.
        const std::size_t earlier = observer.events_starting("end").size();
        core::DeploymentRun run(observer, uploads.services(), timings);
        ASSERT_TRUE(run.start(core::collect_tasks({"Mozilla.Firefox"})));
        for (int i = 0; i < 200 && !std::filesystem::exists(tools / "winget.log"); ++i)
            std::this_thread::sleep_for(20ms);
        if (by_skip) {
            EXPECT_TRUE(run.request_skip());
        }
        // The install hangs as well: Skip ends it once it has started.
        for (int i = 0; i < 500 && calls("winget").find("install") == std::string::npos; ++i)
            std::this_thread::sleep_for(20ms);
        // request_skip returns false until there is a step to skip, which can be slightly after
        // winget has written its log. It is therefore repeated for up to 2 seconds.
        for (int i = 0; i < 100 && !run.request_skip(); ++i)
            std::this_thread::sleep_for(20ms);
        run.wait();

        ASSERT_EQ(observer.events_starting("end").size(), earlier + 1);
        // The install follows directly on the reset: once the reset hangs, the update is not
        // tried.
        EXPECT_EQ(calls("winget").rfind("[\"source\",\"reset\",\"--force\"]\n[\"install\",", 0), 0u);
        const std::string log = normalized(step_log());
        // In the skip pass the log has to show the request directly before this line; after the
        // limit the line stands without one.
        const std::string line = "winget source refresh did not finish; continuing\r\n";
        EXPECT_NE(log.find(by_skip ? "Skip requested by user for current step.\r\n" + line : line), std::string::npos);
    }
    // Whatever switched the skip button on must have switched it off again, in both passes.
    EXPECT_EQ(observer.events_starting("skip on").size(), observer.events_starting("skip off").size());
}

TEST_F(DeploymentFixture, SkipEndsOneStepAndCancelSkipsTheRunningOneAndCancelsTheRest)
{
    write_script(kFastBoot, {"print", "waiting", "hang"});
    write_script(kWidgets, {"print", "waiting too", "hang"});
    write_script(kRunHistory, {"exit", "0"});
    core::DeploymentRun run(observer, uploads.services(), timings);
    // A skip is refused before the run has started and is not remembered, or the first step would
    // be skipped.
    EXPECT_FALSE(run.request_skip());  // nothing supervised yet
    ASSERT_TRUE(run.start(core::collect_tasks({kFastBoot, kWidgets, kRunHistory})));

    ASSERT_TRUE(observer.wait_for("start 1 Disable Fast Boot"));
    // Output shows that the child is running and supervised, so the skip hits this step and not
    // the gap before it.
    ASSERT_TRUE(observer.wait_for("output 1"));
    EXPECT_TRUE(run.request_skip());
    EXPECT_FALSE(run.request_skip());  // already set for this step
    ASSERT_TRUE(observer.wait_for("start 2 Remove Widgets from Taskbar"));
    // This step is detached and sends no output event to wait for, so a short pause gives its
    // child time to start.
    std::this_thread::sleep_for(300ms);
    // Cancel ends the running step too, which is then listed as skipped, while steps that had not
    // begun are listed as cancelled.
    EXPECT_TRUE(run.request_cancel());
    run.wait();

    EXPECT_EQ(observer.events_starting("finished"),
              (std::vector<std::string>{"finished 0 success Completed", "finished 1 skipped Skipped by user",
                                        "finished 2 skipped Skipped by user"}));
    // The preparation succeeded, two steps were skipped, and the third selected task and the
    // finishing step never began: 1 + 2 + 2 = 5.
    EXPECT_EQ(observer.summary->text, "1 succeeded, 2 skipped, 2 not started (cancelled).");
    EXPECT_EQ(status_of(kRunHistory), "cancelled");
    EXPECT_EQ(status_of(R"(scripts\bat\finishDeployment.bat)"), "cancelled");
    std::string log = normalized(step_log());
    EXPECT_NE(log.find("Skip requested by user for current step.\r\n"
                       "Finished: Disable Fast Boot - Status: skipped (Ns)\r\n"),
              std::string::npos);
    // Here a cancel line takes the place of the skip line before the step's result, and the two
    // remaining tasks are counted after it.
    EXPECT_NE(log.find("Cancel requested by user.\r\nFinished: Remove Widgets from Taskbar - Status: skipped (Ns)\r\n"
                       "Deployment cancelled by user. 2 task(s) skipped.\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Skip requested"), log.rfind("Skip requested"));  // cancel writes no skip line
    EXPECT_FALSE(run.request_cancel());
}

namespace {

// Whether this system keeps a running child's processor time current. Wine
// updates it only now and then (GetProcessTimes, and its job objects keep no
// accounting), so a busy child looks idle there.
bool processor_time_is_live()
{
    // Starts a child that keeps the processor busy for 1.5 seconds, in a job, because the time is
    // asked for the whole process tree.
    platform::ProcessOptions options;
    options.program = test::helper_path();
    options.args = {"--helper", "spin", "1500"};
    options.working_dir = std::filesystem::temp_directory_path().string();
    options.use_job = true;
    auto child = platform::start_process(options);
    if (!child)
        return false;
    // Live enough for the test below: the busy child's time never stands still
    // for half of its 400 ms limit. (Wine brings it up to date now and then.)
    std::this_thread::sleep_for(200ms);
    auto last = (*child)->tree_processor_time();
    auto last_change = std::chrono::steady_clock::now();
    // An empty value means that the time cannot be read at all, which counts as not live.
    bool live = last.has_value();
    // Twelve samples 50 ms apart take about 0.6 seconds after the first 200 ms, so the child is
    // still spinning at the end and a time standing still is not due to its exit.
    for (int i = 0; live && i < 12; ++i) {
        std::this_thread::sleep_for(50ms);
        const auto now = (*child)->tree_processor_time();
        if (!now) {
            live = false;
        } else if (*now != *last) {
            last = now;
            last_change = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last_change >= 200ms) {
            // No change for 200 ms would let a limit of 400 ms run out by chance, so such a system
            // is reported as unfit for the test.
            live = false;
        }
    }
    (*child)->kill_tree();
    (*child)->wait(5s);
    return live;
}

}  // namespace

TEST_F(DeploymentFixture, AQuietStepIsShownAsHungButOnlyEndsWhenItEnds)
{
    // The stand-in's whole tree sleeps: no output, no processor time.
    write_script(kFastBoot, {"sleep", "1500", "exit", "0"});
    // Far below the 1.5 seconds that the step sleeps, so the notice appears while the child still
    // runs.
    timings.runner.hang_after = 400ms;
    run(core::collect_tasks({kFastBoot}));

    // Wine reports a child's processor time late, now and then, which may end
    // one quiet spell and start another: each is noticed once.
    const auto noticed = observer.events_starting("status 1 No activity");
    ASSERT_FALSE(noticed.empty());
    // The time is shown in whole minutes, and 400 ms come out as 0.
    for (const auto& event : noticed)
        EXPECT_EQ(event, "status 1 No activity for 0 min \u2014 Skip?");
    // The notice changes the row's text and nothing else: the child ends by itself and its exit
    // code 0 decides the result.
    EXPECT_EQ(observer.events_starting("finished 1"), std::vector<std::string>{"finished 1 success Completed"});
    EXPECT_NE(step_log().find("No activity for 0 min from Disable Fast Boot"), std::string::npos);
}

TEST_F(DeploymentFixture, ABusySilentStepIsNotHung)
{
    // The test rests on seeing the child's processor time grow while it runs. Where that is not
    // the case, a busy child cannot be told from a sleeping one.
    if (test::on_windows() && !processor_time_is_live())
        GTEST_SKIP() << "Wine keeps no current processor time of a running child";
    // Spinning prints nothing, so the growing processor time is the one sign of life. It goes on
    // well past the limit of 400 ms.
    write_script(kWidgets, {"spin", "1500", "exit", "0"});
    timings.runner.hang_after = 400ms;
    run(core::collect_tasks({kWidgets}));
    EXPECT_TRUE(observer.events_starting("status 1 No activity").empty());
    EXPECT_EQ(step_log().find("No activity"), std::string::npos);
}

TEST_F(DeploymentFixture, TheRunLeavesAReportBesideTheStepLogAndUploadsIt)
{
    write_script(kFastBoot, {"print", "fast boot off", "exit", "0"});
    write_script(kNotifications, {"print", "notes stay", "eprint", "access denied", "exit", "1603"});
    // A changed copy of the services: the Windows facts are fixed, so the report can be compared
    // on any machine.
    auto services = uploads.services();
    services.windows_facts = [] { return std::make_pair(std::string("Windows 11 Pro"), std::string("Activated")); };
    {
        core::DeploymentRun run(observer, services, timings);
        ASSERT_TRUE(run.start(core::collect_tasks({kFastBoot, kNotifications})));
        run.wait();
    }
    ASSERT_TRUE(observer.summary);
    // The issues leave out steps that succeeded, so of four steps just the one with exit code 1603
    // is listed.
    ASSERT_EQ(observer.summary->issues.size(), 1u);
    EXPECT_EQ(observer.summary->issues[0].id, kNotifications);
    EXPECT_EQ(observer.summary->issues[0].status_text, "Error (Code: 1603)");
    const std::filesystem::path report = observer.summary->report_path;
    EXPECT_EQ(report.parent_path(), logs);
    EXPECT_EQ(report.extension(), ".html");
    const std::string html = test::read_text(report);
    for (const char* shown :
         {"TESTPC", "SN-1", "Windows 11 Pro", "Activated", "tech", "Disable Fast Boot", "fast boot off",
          "Failed: Error (Code: 1603)", "ERROR_INSTALL_FAILURE", "access denied", "Finishing Deployment"})
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
    // The step log is uploaded as well, so the wait asks for the report's own category and cannot
    // pick up the log instead.
    const auto sent = uploads.wait_for(1, "DeploymentReports");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].category, "DeploymentReports/2025-06");
    EXPECT_EQ(sent[0].filename, "2025-06-30T10_00_00_TESTPC.html");
    EXPECT_EQ(sent[0].content, html);
}

TEST_F(DeploymentFixture, ARestorePointIsMadeRightAfterThePreparationAndRecorded)
{
    restore_points(true);
    // The script prints the two lines that parse_restore_point looks for; together they become the
    // description with its sequence number.
    write_script(core::RESTORE_POINT_SCRIPT_ID,
                 {"print", "Restore point: VoradoRiva deployment", "print", "Sequence number: 7", "exit", "0"});
    run(core::collect_tasks({kChrome, kFastBoot}));

    EXPECT_EQ(observer.events_starting("start"),
              (std::vector<std::string>{"start 0 Preparing Deployment", "start 1 Creating restore point",
                                        "start 2 Google Chrome", "start 3 Disable Fast Boot",
                                        "start 4 Finishing Deployment"}));
    EXPECT_NE(calls("powershell.exe").find(resource_json(core::RESTORE_POINT_SCRIPT_ID)), std::string::npos);
    const std::string log = step_log();
    // The position is kept to show the order: the point has to be recorded before the first
    // program is started.
    const auto made = log.find("Restore point created: VoradoRiva deployment (sequence 7)");
    ASSERT_NE(made, std::string::npos) << log;
    EXPECT_LT(made, log.find("Starting: Google Chrome"));
    EXPECT_NE(test::read_text(observer.summary->report_path)
                  .find("<th>Restore point</th><td>VoradoRiva deployment (sequence 7)</td>"),
              std::string::npos);

    // A selection of programs only makes none.
    run(core::collect_tasks({kChrome}));
    // The observer keeps the events of both runs, so a count that is still 1 means that the second
    // run made no restore point.
    EXPECT_EQ(observer.events_starting("start 1 Creating").size(), 1u);
}

TEST_F(DeploymentFixture, AFailedRestorePointAsksAndNoStopsTheRun)
{
    restore_points(true);
    write_script(core::RESTORE_POINT_SCRIPT_ID,
                 {"eprint", "ERROR: no restore point was made: access denied", "exit", "1"});
    // The step fails in the same way in both passes; just the answer differs.
    for (bool continue_without : {false, true}) {
        SCOPED_TRACE(continue_without ? "continue" : "stop");
        // A new observer for each pass, so events of the stopped run cannot satisfy the checks of
        // the continued one.
        test::RecordingObserver asked;
        core::DeploymentRun run(asked, uploads.services(), timings);
        // Answers from inside the callback, so the run has to accept an answer before the callback
        // has returned. A second answer to the same question is refused.
        asked.restore_point_hook = [&](const std::string&) {
            EXPECT_TRUE(run.answer_restore_point_question(continue_without));
            EXPECT_FALSE(run.answer_restore_point_question(continue_without));  // answered once
        };
        ASSERT_TRUE(run.start(core::collect_tasks({kFastBoot})));
        run.wait();
        EXPECT_EQ(asked.events_starting("restore point failed"),
                  std::vector<std::string>{"restore point failed ERROR: no restore point was made: access denied"});
        EXPECT_EQ(asked.events_starting("finished 1"), std::vector<std::string>{"finished 1 failed Error (Code: 1)"});
        ASSERT_TRUE(asked.summary);
        // Stopping after the failed restore point is reported like a cancel, and the tweak, here
        // task 2, is saved as cancelled without having run.
        EXPECT_EQ(asked.summary->cancelled, !continue_without);
        EXPECT_EQ(asked.has("finished 2 success Completed"), continue_without);
        EXPECT_EQ(status_of(kFastBoot), continue_without ? "success" : "cancelled");
        // Both passes write to the log of the same day, so each looks for the sentence of its own
        // answer.
        EXPECT_NE(step_log().find(continue_without ? "Continuing without a restore point."
                                                   : "Deployment stopped: no restore point."),
                  std::string::npos);
    }
    // A run that was not started has asked nothing, so there is no question to answer.
    EXPECT_FALSE(core::DeploymentRun(observer, uploads.services(), timings).answer_restore_point_question(true));
}

TEST_F(DeploymentFixture, TwoRunsOnOneDayUploadOnlyTheirOwnPart)
{
    write_script(kFastBoot, {"print", "first run"});
    write_script(kRunHistory, {"print", "second run"});
    run(core::collect_tasks({kFastBoot}));
    // The length at this point marks where the second run's part of the shared file begins.
    const std::string after_first = step_log();
    run(core::collect_tasks({kRunHistory}));

    auto sent = uploads.wait_for(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].content, after_first);
    // The second upload is exactly what was added after the first run, beginning with the empty
    // line before its session header.
    EXPECT_EQ(sent[1].content, step_log().substr(after_first.size()));
    EXPECT_EQ(sent[1].content.rfind("\r\n" + equals() + "\r\nSESSION START: ", 0), 0u);
    EXPECT_EQ(sent[1].content.find("first run"), std::string::npos);
    EXPECT_NE(sent[1].content.find("second run"), std::string::npos);
}

TEST_F(DeploymentFixture, CrashEndsTheRunButKeepsTheResumeState)
{
    // The exception comes from the page's callback for task 1, after the preparation has finished
    // and before the task's own script is started.
    observer.started_hook = [](std::size_t i, const core::DeploymentTask&) {
        if (i == 1)
            throw std::runtime_error("row could not be built");
    };
    run(core::collect_tasks({kFastBoot, kRunHistory}));

    EXPECT_TRUE(observer.has("crash row could not be built"));
    // A crash is reported by its own event, so on_run_finished is not called and no summary is
    // set.
    EXPECT_FALSE(observer.summary);
    auto state = core::load_state();
    ASSERT_TRUE(state);
    // The saved state stays unfinished with the task still pending, which is what a later resume
    // depends on.
    EXPECT_FALSE(state->finished);
    EXPECT_EQ(status_of(R"(scripts\bat\prepareDeployment.bat)"), "success");
    EXPECT_EQ(status_of(kFastBoot), "pending");
    std::string log = normalized(step_log());
    // Even a crash closes the session in the log, and the log is still uploaded, so the reason is
    // on record.
    EXPECT_NE(log.find("SESSION END: T\r\nCRITICAL: Deployment loop crashed: row could not be built\r\n"),
              std::string::npos);
    EXPECT_EQ(uploads.wait_for(1).size(), 1u);
}

// The run keeps the PC awake from its own thread while it lasts, and not a
// moment longer, whether it finishes, is cancelled or crashes.
TEST_F(DeploymentFixture, KeepsThePcAwakeOnlyWhileTheRunLasts)
{
    for (const char* ending : {"finished", "cancelled", "crashed"}) {
        SCOPED_TRACE(ending);
        // The hook is set before the run exists, so it reaches the run through this pointer, which
        // is filled in before the start.
        core::DeploymentRun* current = nullptr;
        std::vector<int> holds;
        observer.started_hook = [&](std::size_t i, const core::DeploymentTask&) {
            // Sampled at the start of each task, from within the run, before the hook cancels or
            // throws.
            holds.push_back(platform::keep_awake_holds());
            if (i == 1 && std::string(ending) == "cancelled")
                current->request_cancel();
            if (i == 1 && std::string(ending) == "crashed")
                throw std::runtime_error("row could not be built");
        };
        write_script(kFastBoot, {"exit", "0"});
        core::DeploymentRun run(observer, uploads.services(), timings);
        current = &run;
        ASSERT_TRUE(run.start(core::collect_tasks({kFastBoot})));
        run.wait();
        EXPECT_FALSE(holds.empty());
        // Each sample has to be exactly 1: zero would let the PC fall asleep, and a higher number
        // would mean that holds pile up from task to task.
        EXPECT_EQ(holds, std::vector<int>(holds.size(), 1));
        // Checked after wait, so the hold has to be released by the time the run's thread has
        // ended, in all three endings.
        EXPECT_EQ(platform::keep_awake_holds(), 0);
    }
}

TEST_F(DeploymentFixture, TasksThatStartNoChildFailAndTheRunGoesOn)
{
    std::filesystem::remove(tools / "powershell.exe");
    std::filesystem::remove(tools / "powershell.exe.standin");
    // Only the stand-ins: Wine, for one, has a powershell.exe of its own.
    test::ScopedEnv only_tools("PATH", tools.str());
    if (!platform::find_program("powershell.exe").empty())
        GTEST_SKIP() << "powershell.exe is part of the system here: " << platform::find_program("powershell.exe");
    write_script(kRunHistory, {"exit", "0"});
    auto tasks = core::collect_tasks({kNotifications, kRunHistory});
    // Added by hand after collect_tasks, so that the run meets an install method it does not know.
    tasks.push_back({.name = "Odd", .id = "odd.msi", .install_method = "msi"});
    run(tasks);

    auto finished = observer.events_starting("finished");
    ASSERT_EQ(finished.size(), 5u);
    EXPECT_EQ(finished[1], "finished 1 success Completed");
    // The rest of the text comes from the system and differs by platform, so just its beginning is
    // compared.
    EXPECT_EQ(finished[2].rfind("finished 2 failed Launch failed: ", 0), 0u);
    EXPECT_EQ(finished[3], "finished 3 failed Unknown install method");
    std::string log = normalized(step_log());
    EXPECT_NE(log.find("Critical Error Clear Notifications: "), std::string::npos);
    // Nothing was launched for this task, so its time is 0.0 seconds, yet it still gets a
    // finishing line like the others.
    EXPECT_NE(step_log().find("] Finished: Odd - Status: failed (0.0s)\r\n"), std::string::npos);
    // The preparation, the run history and the finishing step succeed; the two tasks without a
    // child are the failures.
    EXPECT_EQ(observer.summary->text, "3 succeeded, 2 failed.");
}

// A page whose output panel fails mid-step: the child is ended, the step fails,
// and the run goes on.
class BrokenPanelObserver : public test::RecordingObserver {
public:
    void on_task_output(std::size_t i, const std::string& elapsed, const std::optional<std::string>& tail) override
    {
        // Waits for output before it throws, so the error strikes while the child is running and
        // not when the step starts.
        if (i == 1 && tail)
            throw std::runtime_error("panel gone");
        RecordingObserver::on_task_output(i, elapsed, tail);
    }
};

TEST_F(DeploymentFixture, FailingProgressDisplayEndsOnlyThatStep)
{
    // After printing, the script hangs for good, so the step can end just by the run stopping its
    // child.
    write_script(kFastBoot, {"print", "busy", "hang"});
    BrokenPanelObserver broken;
    const auto start = std::chrono::steady_clock::now();
    {
        // There is no wait here: the checks below count on the run being over once this object is
        // destroyed.
        core::DeploymentRun run(broken, uploads.services(), timings);
        ASSERT_TRUE(run.start(core::collect_tasks({kFastBoot})));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // the hanging child did not hold the run
    EXPECT_EQ(broken.events_starting("finished"),
              (std::vector<std::string>{"finished 0 success Completed", "finished 1 failed Launch failed: panel gone",
                                        "finished 2 success Completed"}));
    EXPECT_NE(step_log().find("] Critical Error Disable Fast Boot: panel gone\r\n"), std::string::npos);
}

TEST_F(DeploymentFixture, UnwritableStepLogNeitherStopsNorHidesTheRun)
{
    // Captures the program's own log, since the step log cannot report that it is unwritable
    // itself.
    auto sink = std::make_shared<CapturingSink>();
    core::Logger::instance().set_file_sink(sink);
    std::filesystem::remove_all(logs);
    // A file now bears the folder's name, so no step log can be created beneath it. The saved
    // state lies one level higher and is not affected.
    test::write_text(logs, "a file where the folder should be");
    write_script(kFastBoot, {"exit", "0"});
    run(core::collect_tasks({kFastBoot}));
    core::Logger::instance().set_file_sink(nullptr);

    ASSERT_TRUE(observer.summary);
    EXPECT_EQ(observer.summary->text, "3 succeeded.");
    // The tasks all succeeded, so the problem has to show in a field of its own and must not
    // change the counts.
    EXPECT_TRUE(observer.summary->step_log_error);
    EXPECT_TRUE(core::load_state()->finished);
    // One message for the whole run, although several lines could not be written; the upload has
    // its own, as there is no log to send.
    EXPECT_EQ(sink->matching("Could not write the deployment step log: ").size(), 1u);
    EXPECT_EQ(sink->matching("Could not upload deployment log: ").size(), 1u);
}

TEST_F(DeploymentFixture, RebootAnswerIsLoggedAndRebootUsesShutdown)
{
    // Postponing writes a line and starts nothing, so the single recorded call has to come from
    // the second answer.
    core::answer_reboot_question(false);
    core::answer_reboot_question(true);
    // The answer does not wait for the child, so its log is polled for up to 5 seconds.
    for (int i = 0; i < 250 && !std::filesystem::exists(tools / "shutdown.log"); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls("shutdown"), "[\"/r\",\"/t\",\"5\"]\n");
    EXPECT_EQ(normalized(step_log()), "User postponed reboot.\r\nUser initiated system reboot.\r\n");
}

TEST(DeploymentEnd, IssueLinesNameTheTaskTheReasonAndTheCodeAndStopAtEight)
{
    std::vector<core::TaskIssue> issues{
        {"a", "Install A", "failed", "Error (Code: 1603)", "ERROR_INSTALL_FAILURE: A fatal error occurred"},
        {"b", "Tweak B", "skipped", "Skipped by user", ""},
    };
    // Of the explanation just the name before the colon is kept, in brackets. An issue without one
    // ends after its status text.
    EXPECT_EQ(core::issue_lines(issues), (std::vector<std::string>{
                                             "Install A: Error (Code: 1603) (ERROR_INSTALL_FAILURE)",
                                             "Tweak B: Skipped by user",
                                         }));
    // Eight issues are listed in full. With nine, eight lines are followed by "and 1 more", which
    // makes nine lines; with twelve the last line says "and 4 more", again nine in all.
    for (const auto& [count, lines, last] : {std::tuple{8u, 8u, "Task 8: Skipped by user"},
                                             std::tuple{9u, 9u, "and 1 more"}, std::tuple{12u, 9u, "and 4 more"}}) {
        std::vector<core::TaskIssue> many;
        for (unsigned i = 1; i <= count; ++i)
            many.push_back({"id", "Task " + std::to_string(i), "skipped", "Skipped by user", ""});
        const auto got = core::issue_lines(many);
        // Asserted, because back on an empty list would be undefined.
        ASSERT_EQ(got.size(), lines) << count;
        EXPECT_EQ(got.back(), last) << count;
    }
}
