#include "core/domain_join.h"
#include "core/paths.h"
#include "platform/environment.h"
#include "support_env.h"
#include "support_fakes.h"
#include "support_oem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

using namespace voradoriva;
namespace dj = core::domain_join;
namespace fs = std::filesystem;

namespace {

struct Machine : test::MachineSandbox {
    std::string log_text() const
    {
        return test::read_text(core::to_path(dj::log_file_path(std::chrono::system_clock::now())));
    }
    std::vector<nlohmann::json> recorded(const std::string& name) const
    {
        std::vector<nlohmann::json> lines;
        std::istringstream in(test::read_text(tools / name));
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
};

}  // namespace

TEST(DomainJoinFqdn, AcceptsOnlyDottedHostLabels)
{
    // DNS allows 63 characters in a label, so these two lengths sit on either side of the limit.
    // Both are tried as first and as last label.
    const std::string l63(63, 'a'), l64(64, 'a');
    // A name needs at least two labels, each starting and ending with a letter or digit; inner
    // hyphens may repeat. The trailing newline has its own case because in some regex dialects an
    // end anchor also matches before a final newline.
    const std::pair<std::string, bool> cases[] = {
        {"customer.local", true},
        {"customer", false},
        {"-bad.local", false},
        {"bad-.local", false},
        {"customer.local.", false},
        {" customer.local", false},
        {"123.456", true},
        {"a.b.c.d.e", true},
        {"x-1.y--2.z", true},
        {l63 + ".local", true},
        {l64 + ".local", false},
        {"local." + l63, true},
        {"local." + l64, false},
        {"cust_omer.local", false},
        {"kunde\xc3\xa4.local", false},
        {"customer..local", false},
        {".customer.local", false},
        {"", false},
        {"customer.local\n", false},
        {"a.-b", false},
        {"A.B", true},
    };
    // The pattern is exported separately from the function, so both are held to the same table and
    // cannot disagree on these names.
    const std::regex pattern(dj::FQDN_PATTERN);
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(dj::is_valid_fqdn(text), valid) << text;
        EXPECT_EQ(std::regex_match(text, pattern), valid) << "the pattern itself: " << text;
    }
    // No length limit, and no recursion that a pasted text could exhaust.
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "ab.";
    // The 60,000 repeated characters end in a dot, which leaves an empty last label, so on their
    // own they are refused; "cd" supplies the missing label. std::regex is left out here because
    // its matching can recurse with the length of the text.
    EXPECT_TRUE(dj::is_valid_fqdn(many + "cd"));
    EXPECT_FALSE(dj::is_valid_fqdn(many));
}

TEST(DomainJoinCommands, EachValueIsOneArgumentThatReachesDjoinIntact)
{
    Machine m;
    test::install_standin(m.tools.path(), "djoin", {"record", (m.tools / "djoin.log").string()});
    platform::ProcessOptions apply;
    {
        // SystemRoot is unset just while the command is built, so the recorded arguments must show
        // the fallback C:\Windows.
        test::ScopedEnv root("SystemRoot", std::nullopt);
        apply = dj::apply_command("C:\\Blobs dir\\a \"b\" & c\\PC 05\\.txt");
    }
    // Spaces, quotes, ampersands, percent and exclamation marks would be split, expanded or
    // dropped if the arguments were quoted wrongly or passed through a command shell.
    const std::string hostile_ou = "OU=Work stations \"A\",OU=R&D %PATH% !x!,DC=customer,DC=local";
    const std::string hostile_path = "C:\\Blobs dir\\a \"b\" & c\\PC 05\\.txt";
    // An empty organizational unit leaves out /machineou altogether instead of passing an empty
    // argument, as the first two cases show.
    const std::vector<std::pair<platform::ProcessOptions, nlohmann::json>> cases = {
        {dj::provision_command("customer.local", "00069-PC-05", "", "C:\\blob.txt"),
         {"/provision", "/domain", "customer.local", "/machine", "00069-PC-05", "/savefile", "C:\\blob.txt"}},
        {dj::provision_command("customer.local", "PC", hostile_ou, hostile_path),
         {"/provision", "/domain", "customer.local", "/machine", "PC", "/machineou", hostile_ou, "/savefile",
          hostile_path}},
        {apply, {"/requestodj", "/loadfile", hostile_path, "/windowspath", "C:\\Windows", "/localos"}},
    };
    for (const auto& [command, expected] : cases) {
        EXPECT_EQ(command.program, "djoin");
        EXPECT_EQ(command.console, platform::ConsoleMode::HiddenConsole);
        auto run = dj::run_djoin(command, "intro");
        EXPECT_TRUE(run.started) << run.error;
    }
    auto lines = m.recorded("djoin.log");
    // Runs are recorded in the order of the cases, so line i belongs to case i. The count is
    // asserted first because the loop indexes by it.
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].second);

    test::ScopedEnv other_root("SystemRoot", "D:\\Win");
    // Index 4 is the value after /windowspath: /requestodj is 0, /loadfile 1, the blob path 2 and
    // /windowspath 3.
    EXPECT_EQ(dj::apply_command("x.txt").args[4], "D:\\Win");
}

TEST(DomainJoinRun, StatusAndLogFollowTheExitCodeAndOutput)
{
    Machine m;
    // Fixes the console code page, so that the hex case, whose byte 81 is not valid UTF-8, reads
    // as ü on any machine.
    test::OemPage cp850("850");
    struct Case {
        std::vector<std::string> actions;
        // Chooses generate_status when true and apply_status when false; the two word a success
        // differently.
        bool generate;
        std::string status;
        bool success;
        // Text the log must end with after this run. Line ends are CRLF here, while the status
        // text uses a bare line feed.
        std::string logged;
    };
    // Output wins over the generic failure text: exit code 87 with "  out  " and "err" gives the
    // status "out\nerr", trimmed and with standard output first, while exit code 5 without output
    // gives "djoin failed with exit code 5." A successful generate names the saved file and leaves
    // djoin's own words to the log.
    const Case cases[] = {
        {{"print", "Provisioning the computer...", "exit", "0"},
         true,
         "Blob saved to C:\\b.txt",
         true,
         "] Provisioning the computer...\r\n"},
        {{"exit", "5"}, true, "djoin failed with exit code 5.", false, "] (no output, exit code 5)\r\n"},
        {{"print", "  out  ", "eprint", "err", "exit", "87"}, false, "out\nerr", false, "] out\r\nerr\r\n"},
        {{"hex", "55 6e 67 81 6c 74 69 67", "exit", "2"}, false, "Ung\xc3\xbcltig", false, "] Ung\xc3\xbcltig\r\n"},
        {{"exit", "0"}, false, "Offline domain join applied successfully.", true, "] (no output, exit code 0)\r\n"},
    };
    for (const auto& c : cases) {
        // Installed under the same name in each round, so the new script takes the place of the
        // previous one.
        test::install_standin(m.tools.path(), "djoin", c.actions);
        const auto run = dj::run_djoin(dj::apply_command("C:\\b.txt"), "Step " + c.actions.front());
        const auto status = c.generate ? dj::generate_status(run, "C:\\b.txt") : dj::apply_status(run);
        EXPECT_EQ(status.text, c.status);
        EXPECT_EQ(status.success, c.success);
        const std::string log = m.log_text();
        // The heading must be followed directly by another stamped entry, which is the output of
        // the run.
        EXPECT_NE(log.find("] Step " + c.actions.front() + "\r\n["), std::string::npos) << log;
        // The log grows over the rounds, so only its tail is compared. The size check comes first
        // because the unsigned subtraction would wrap around on a log shorter than the expected
        // text.
        EXPECT_TRUE(log.size() >= c.logged.size() &&
                    log.compare(log.size() - c.logged.size(), std::string::npos, c.logged) == 0)
            << log;
    }

    auto missing = dj::apply_command("C:\\b.txt");
    // Only the program name changes, so the failure comes from starting the process and not from
    // the arguments.
    missing.program = "no-such-djoin-tool";
    const auto run = dj::run_djoin(missing, "Applying");
    EXPECT_FALSE(run.started);
    const auto status = dj::apply_status(run);
    // rfind with position 0 matches at the start or not at all, which makes it a prefix test; the
    // rest of the message depends on the system.
    EXPECT_EQ(status.text.rfind("Error: ", 0), 0u) << status.text;
    EXPECT_FALSE(status.success);
    EXPECT_NE(m.log_text().find("] " + status.text + "\r\n"), std::string::npos);
}

TEST(DomainJoinRun, ReportsEachStageAsItStartsWithDjoinsLinesAndWhereItStopped)
{
    Machine m;
    using Report = std::pair<dj::JoinStep, std::string>;
    std::vector<Report> reports;
    auto record = [&reports](dj::JoinStep step, const std::string& line) { reports.emplace_back(step, line); };

    // A line in two pieces, one djoin writes on standard error and blank
    // lines: whole lines of standard output only.
    test::install_standin(m.tools.path(), "djoin",
                          {"printn", "Loading provisioning ", "sleep", "100", "print", "data from the file.", "eprint",
                           "not a step", "print", "  ", "print", "Applying.", "exit", "5"});
    // The pause splits one line over two writes, so it must be joined before it is reported. The
    // stage itself is announced first, with an empty line text.
    auto run = dj::run_djoin(dj::apply_command("C:\\b.txt"), "Applying", dj::JoinStep::applying, record);
    EXPECT_EQ(reports, (std::vector<Report>{{dj::JoinStep::starting, ""},
                                            {dj::JoinStep::applying, ""},
                                            {dj::JoinStep::applying, "Loading provisioning data from the file."},
                                            {dj::JoinStep::applying, "Applying."}}));
    // A non-zero exit leaves the step at the stage reached, which sets a djoin that failed apart
    // from one that never ran.
    EXPECT_EQ(run.step, dj::JoinStep::applying);
    EXPECT_EQ(run.exit_code, 5u);

    // djoin that cannot be started stops where it began.
    reports.clear();
    auto missing = dj::provision_command("a.b", "PC", "", "C:\\b.txt");
    missing.program = "no-such-djoin-tool";
    run = dj::run_djoin(missing, "Generating", dj::JoinStep::provisioning, record);
    EXPECT_FALSE(run.started);
    // The provisioning stage passed in is not reported, since a stage is announced once the
    // process has started.
    EXPECT_EQ(run.step, dj::JoinStep::starting);
    EXPECT_EQ(reports, (std::vector<Report>{{dj::JoinStep::starting, ""}}));
}

TEST(DomainJoinRun, AnUnwritableLogIsReportedAndTheStepStillRuns)
{
    Machine m;
    // The log folder's place is taken by a file, so no line can be written.
    fs::create_directories(m.dir / "VoradoRiva");
    test::write_text(m.dir / "VoradoRiva" / "logs", "not a folder");
    test::install_standin(m.tools.path(), "djoin", {"record", (m.tools / "djoin.log").string()});
    const auto run = dj::run_djoin(dj::provision_command("a.b", "PC", "", "C:\\b.txt"), "Generating");
    EXPECT_EQ(m.recorded("djoin.log").size(), 1u);
    EXPECT_FALSE(run.log_error.empty());
    const auto status = dj::generate_status(run, "C:\\b.txt");
    EXPECT_TRUE(status.success);
    // The log failure is added as a second line and does not turn the success into an error.
    EXPECT_EQ(status.text.rfind("Blob saved to C:\\b.txt\nThe domain join log could not be written: ", 0), 0u)
        << status.text;
}

TEST(DomainJoinLog, DailyFileAndTimeOnlyOnTheFirstLine)
{
    std::tm tm{};
    // tm counts years from 1900 and months from zero, so month 2 is March.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 9;
    tm.tm_hour = 7;
    tm.tm_min = 5;
    tm.tm_sec = 3;
    // A negative value lets mktime work out daylight saving itself, so the hour stays 07 in any
    // time zone.
    tm.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    test::TempDir dir;
    test::ScopedEnv programdata("PROGRAMDATA", dir.str());
    EXPECT_EQ(core::to_path(dj::log_file_path(when)),
              core::to_path(core::join_path(core::log_dir(), "domain_join_2026-03-09.log")));
    // Both kinds of line break become CRLF, and one is added at the end.
    EXPECT_EQ(dj::format_log_line("first\nsecond\r\nthird", when), "[07:05:03] first\r\nsecond\r\nthird\r\n");
}

TEST(DomainJoinDecode, PlainConsoleRulesWithoutUtf16Guessing)
{
    test::OemPage cp850("850");
    EXPECT_EQ(dj::decode_console_output(std::nullopt), "");
    EXPECT_EQ(dj::decode_console_output(std::string_view()), "");
    // Valid UTF-8 is kept as it is. The next input is not valid UTF-8, so it is read in the
    // console code page instead.
    EXPECT_EQ(dj::decode_console_output("Gr\xc3\xbc\xc3\x9f"), "Gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(dj::decode_console_output("Ung\x81ltig"), "Ung\xc3\xbcltig");
    // Zero bytes and a byte-order mark are text here, not UTF-16.
    EXPECT_EQ(dj::decode_console_output(std::string_view("A\0B\0", 4)), std::string("A\0B\0", 4));
    // The literal is split because a hex escape takes in all hex digits that follow it, and the A
    // would become part of \xfe.
    EXPECT_EQ(dj::decode_console_output("\xff\xfe"
                                        "A"),
              "\xc2\xa0\xe2\x96\xa0"
              "A");
}

TEST(DomainJoinComputerName, PendingRenameThenComputerNameThenUnknown)
{
    Machine m;
    const std::string key = "HKLM\\SOFTWARE\\VoradoRiva";
    test::ScopedEnv name("COMPUTERNAME", "OLD-PC");
    EXPECT_EQ(dj::get_pending_rename(), std::nullopt);
    EXPECT_EQ(dj::get_current_computer_name(), "OLD-PC");
    std::string error;
    // An empty name, and below a value of the wrong registry type, count as no pending rename, so
    // the environment's name still applies.
    ASSERT_TRUE(test::set_registry_value(key, "NewHostName", "REG_SZ", "", &error)) << error;
    EXPECT_EQ(dj::get_current_computer_name(), "OLD-PC");
    ASSERT_TRUE(test::set_registry_value(key, "NewHostName", "REG_DWORD", "1", &error)) << error;
    EXPECT_EQ(dj::get_current_computer_name(), "OLD-PC");
    ASSERT_TRUE(test::set_registry_value(key, "NewHostName", "REG_SZ", "00069-PC-05", &error)) << error;
    EXPECT_EQ(dj::get_pending_rename(), "00069-PC-05");
    EXPECT_EQ(dj::get_current_computer_name(), "00069-PC-05");
    // A pending name would win over the missing variable, so it has to go before "Unknown" can
    // show.
    test::delete_registry_key(key);
    test::ScopedEnv no_name("COMPUTERNAME", std::nullopt);
    EXPECT_EQ(dj::get_current_computer_name(), "Unknown");
}

TEST(DomainJoinReboot, YesRestartsInFiveSecondsNoOnlyLogs)
{
    Machine m;
    const fs::path record = m.tools / "shutdown.log";
    test::install_standin(m.tools.path(), "shutdown", {"record", record.string()});
    // An empty error message means success.
    EXPECT_EQ(dj::answer_reboot(false).error_message(), "");
    EXPECT_NE(m.log_text().find("] User postponed reboot after applying blob.\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(dj::answer_reboot(true).error_message(), "");
    EXPECT_NE(m.log_text().find("] User initiated system reboot after applying blob.\r\n"), std::string::npos);
    // Started, not awaited.
    for (int i = 0; i < 500 && test::read_text(record).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m.recorded("shutdown.log"), std::vector<nlohmann::json>{nlohmann::json({"/r", "/t", "5"})});
}
