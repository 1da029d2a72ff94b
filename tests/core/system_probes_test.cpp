#include "core/resources.h"
#include "core/settings.h"
#include "core/system_probes.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace voradoriva;
using core::CheckStatus;

namespace {

// Stand-ins for both spellings the probes use; a Windows search finds
// powershell.exe for either.
void install_powershell(const std::filesystem::path& dir, const std::vector<std::string>& actions)
{
    test::install_standin(dir, "powershell.exe", actions);
    if (!test::on_windows())
        test::install_standin(dir, "powershell", actions);
}

struct ShortTimeouts {
    platform::Seam<std::optional<std::chrono::milliseconds>>::Override cap{core::probe_timeout_cap_seam(),
                                                                           std::chrono::milliseconds(700)};
};

}  // namespace

TEST(SystemInfo, ReleaseEditionAndArchitecture)
{
    // The release counts with or without the "Windows " prefix. An edition that is not recognised
    // is left out instead of failing the check, so "11" with "SomethingNew" gives plain "Windows
    // 11", while an old or empty release is an error whatever the edition.
    struct Case {
        const char* release;
        const char* edition;
        CheckStatus os;
    };
    for (const Case& c : {
             Case{"Windows 11", "ProfessionalWorkstation", {"ok", "Windows 11 Pro for Workstations"}},
             Case{"11", "SomethingNew", {"ok", "Windows 11"}},
             Case{"Windows 10", "Core", {"ok", "Windows 10 Home"}},
             Case{"Windows 10", "", {"ok", "Windows 10"}},
             Case{"Windows 8.1", "Professional", {"error", "Win 8.1"}},
             Case{"", "Professional", {"error", "Win Unknown"}},
         })
        EXPECT_EQ(core::os_status(c.release, c.edition), c.os) << c.release << " " << c.edition;

    // Only the two 64-bit names pass here; an empty architecture is reported as 32-bit, not as
    // unknown.
    for (auto [arch, status] :
         {std::pair{"AMD64", CheckStatus{"ok", "64-bit"}}, std::pair{"ARM64", CheckStatus{"ok", "64-bit"}},
          std::pair{"x86", CheckStatus{"error", "32-bit"}}, std::pair{"", CheckStatus{"error", "32-bit"}}})
        EXPECT_EQ(core::architecture_status(arch), status) << arch;
}

TEST(SystemInfo, WingetIsLookedUpOnThePath)
{
    test::MachineSandbox machine;
    test::ScopedEnv path("PATH", machine.tools.str());
    EXPECT_EQ(core::get_system_info_async().winget, (CheckStatus{"error", "Missing"}));
    test::install_standin(machine.tools.path(), "winget", {"exit", "0"});
    EXPECT_EQ(core::get_system_info_async().winget, (CheckStatus{"ok", "Installed"}));
}

TEST(Activation, LicenseStatusLinesThroughTheCommandInterpreter)
{
    test::MachineSandbox machine;
    ShortTimeouts fast;
    const std::string record = (machine.tools / "calls.txt").string();
    struct Case {
        std::vector<std::string> actions;
        CheckStatus status;
    };
    // One line that is exactly 1 after trimming is enough, whatever the other lines or the exit
    // code say: 0 then 1 is activated, and so is " 1 " with exit code 1. A 1 at the end of an
    // error message does not count, and neither does a 1 printed before a timeout.
    const Case cases[] = {
        {{"crlf", "0", "crlf", "1"}, {"ok", "Activated"}},
        {{"print", " 1 ", "exit", "1"}, {"ok", "Activated"}},
        {{"crlf", "0", "crlf", "0"}, {"error", "Not Activated"}},
        {{"print", "Get-WmiObject : Access denied 1"}, {"error", "Not Activated"}},
        {{"printn", ""}, {"error", "Not Activated"}},
        {{"print", "1", "hang"}, {"warning", "Timeout"}},
    };
    for (const auto& c : cases) {
        test::install_powershell_behind_cmd(machine.tools.path(), record, c.actions);
        EXPECT_EQ(core::check_windows_activation(), c.status) << nlohmann::json(c.actions).dump();
    }
    // The loop does not remove the record file between cases, so only the text up to the first
    // newline is compared.
    std::string calls = test::read_text(record);
    EXPECT_EQ(calls.substr(0, calls.find('\n')),
              test::cmd_record("powershell -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "
                               "\"(Get-WmiObject -Query 'SELECT LicenseStatus FROM SoftwareLicensingProduct "
                               "WHERE PartialProductKey IS NOT NULL').LicenseStatus\""));

    // No command interpreter on PATH.
    std::filesystem::remove(machine.tools / "cmd.exe");
    test::ScopedEnv only_tools("PATH", machine.tools.str());
    EXPECT_EQ(core::check_windows_activation(), (CheckStatus{"error", "Check Failed"}));
}

TEST(Drivers, CountFromTheFirstCommandElseTheSecond)
{
    test::MachineSandbox machine;
    test::ScopedLogCapture log;
    ShortTimeouts fast;
    const std::string record = (machine.tools / "calls.txt").string();
    // The number of calls is checked beside the status, because the status alone cannot show
    // whether the second command was run without need.
    struct Case {
        std::vector<std::string> first;   // answer to the WMI command
        std::vector<std::string> second;  // answer to the Get-PnpDevice command
        CheckStatus status;
        std::size_t calls;
    };
    // A printed number settles the check even with a failing exit code: 3 with exit 1 gives "3
    // Errors" and no second call. With 2, a warning and " 5 " the later count wins. Output without
    // a number leads to the second command, but a timeout ends the check at once, so a hanging
    // first command never reaches the 4 prepared for the second.
    const Case cases[] = {
        {{"print", "3", "exit", "1"}, {"print", "9"}, {"error", "3 Errors"}, 1},
        {{"crlf", "1"}, {}, {"error", "1 Errors"}, 1},
        {{"print", "0"}, {}, {"ok", "Clean"}, 1},
        {{"print", "2", "print", "WARNING: provider", "print", " 5 "}, {}, {"error", "5 Errors"}, 1},
        {{"eprint", "Invalid class", "exit", "1"}, {"print", "4"}, {"error", "4 Errors"}, 2},
        {{"hex", "ff fe"}, {"print", "0"}, {"ok", "Clean"}, 2},
        {{"print", "no"}, {"print", "none"}, {"warning", "Check Failed"}, 2},
        {{"hang"}, {"print", "4"}, {"warning", "Timeout"}, 1},
        {{"print", "x"}, {"print", "7", "hang"}, {"warning", "Timeout"}, 2},
    };
    for (const auto& c : cases) {
        // Starting each case without a record makes the call count below belong to that case
        // alone.
        std::filesystem::remove(record);
        std::vector<std::string> actions{"record", record, "when", "Win32_PnPEntity"};
        actions.insert(actions.end(), c.first.begin(), c.first.end());
        actions.insert(actions.end(), {"end", "when", "Get-PnpDevice"});
        actions.insert(actions.end(), c.second.begin(), c.second.end());
        actions.push_back("end");
        install_powershell(machine.tools.path(), actions);
        const std::string label = nlohmann::json(c.first).dump();
        EXPECT_EQ(core::check_windows_drivers(), c.status) << label;
        std::string calls = test::read_text(record);
        EXPECT_EQ(static_cast<std::size_t>(std::count(calls.begin(), calls.end(), '\n')), c.calls) << label;
    }
    // The record now holds only the last case, which ran both commands, so it shows their exact
    // arguments and their order.
    auto calls = test::read_text(record);
    EXPECT_EQ(calls, nlohmann::json::array({"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                            core::DRIVER_ERRORS_WMI})
                             .dump() +
                         "\n" +
                         nlohmann::json::array({"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                                "-Command", core::DRIVER_ERRORS_PNP})
                             .dump() +
                         "\n");
    // Each fall-through names what the command printed, quoted on one line.
    EXPECT_EQ(log->count("WARNING Driver check produced no count (exit 1): stdout='' stderr='Invalid class'"), 1u);
    // The closing quote after "no" keeps the second command's "none" from matching, so exactly one
    // line is expected.
    EXPECT_EQ(log->count("WARNING Driver check produced no count (exit 0): stdout='no' stderr=''"), 1u);
}

TEST(Drivers, NoPowerShellIsACheckFailure)
{
    test::MachineSandbox machine;
    // This test installs no PowerShell in the sandbox, and the narrowed path hides a real one, so
    // the command cannot start at all. That gives "Check Failed" with a log line of its own,
    // unlike a command that ran without printing a count.
    test::ScopedEnv path("PATH", machine.tools.str());
    test::ScopedLogCapture log;
    EXPECT_EQ(core::check_windows_drivers(), (CheckStatus{"warning", "Check Failed"}));
    EXPECT_EQ(log->count("WARNING Driver check failed: "), 1u);
}

TEST(Drivers, LongOutputIsCutAndEscapedInTheWarning)
{
    test::MachineSandbox machine;
    test::ScopedLogCapture log;
    install_powershell(machine.tools.path(),
                       {"print", std::string(600, 'a'), "eprint", "it's \"bad\"\tnow", "exit", "1"});
    EXPECT_FALSE(core::_count_driver_errors("x", std::chrono::seconds(15)).count);
    // Of the 600 letters 500 are kept. Inside the single-quoted text a single quote and a tab are
    // escaped, while double quotes stay as they are.
    EXPECT_EQ(log->count("stdout='" + std::string(500, 'a') + "' stderr='it\\'s \"bad\"\\tnow'"), 1u);
}

TEST(Hardware, KeyValueLines)
{
    const std::string gib16 = std::to_string(16LL << 30);
    // The input starts with a UTF-8 byte order mark, which must be dropped or the first key would
    // not read as CPU. Keys are matched exactly, so a lower-case key or one with a leading blank
    // cannot replace the processor name. Values are trimmed, and the empty SERIAL lines around the
    // real one must not erase it.
    core::HardwareInfo hw = core::parse_hardware_output(
        "\xEF\xBB\xBF"
        "CPU=Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\r\n"
        "CORES=4\r\nTHREADS=8\r\n"
        "RAMBYTES=" +
        gib16 +
        "\r\nRAMMODULES=2\r\nRAMSLOTSTOTAL=4\r\nRAMTYPE= DDR4 \r\n"
        "SERIAL=\r\nSERIAL=5CG1234XYZ\r\nSERIAL=\r\n"
        "cpu=lower case key is another key\r\n CPU=leading blank is another key\r\n"
        "no equals sign\r\n"
        "DISK=NVMe|" +
        std::to_string(500LL << 30) +
        "|C:\r\n"
        "DISK=|1000204886016|D:, E:\r\n"
        "DISK= SSD |unknown|\r\n"
        "DISK=HDD\r\n"
        "IP=192.168.1.20\r\nIP=\r\nIP=fe80::1%12=x\r\n"
        "GPU=Intel(R) Iris(R) Xe Graphics\r\nGPU=\r\n");
    EXPECT_EQ(hw.cpu, "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz");
    EXPECT_EQ(hw.cores, "4");
    EXPECT_EQ(hw.threads, "8");
    EXPECT_EQ(hw.ram_gb, 16);
    EXPECT_EQ(hw.ram_modules, "2");
    EXPECT_EQ(hw.ram_slots_total, "4");
    EXPECT_EQ(hw.ram_type, "DDR4");
    EXPECT_EQ(hw.serial, "5CG1234XYZ");
    // The parts are type, bytes and drive letters, and each may be missing. 1000204886016 bytes
    // are about 931.5 GiB and round to 932; an empty type becomes "Disk", and an unreadable size
    // or empty letters are simply left out.
    EXPECT_EQ(hw.disks, (std::vector<std::string>{"500 GB NVMe (C:)", "932 GB Disk (D:, E:)", "SSD", "HDD"}));
    // Only the first equals sign splits a line, so the second one in the last address stays part
    // of the value. Empty addresses are not listed.
    EXPECT_EQ(hw.private_ips, (std::vector<std::string>{"192.168.1.20", "fe80::1%12=x"}));
    EXPECT_EQ(hw.gpus, (std::vector<std::string>{"Intel(R) Iris(R) Xe Graphics"}));

    // A key that is present but empty differs from one that is absent: CORES= stores an empty
    // text, while the missing THREADS keeps its "?". "16GB" is not a whole number, so the memory
    // size stays unset.
    core::HardwareInfo empty = core::parse_hardware_output("CORES=\nRAMBYTES=16GB\nRAMMODULES=\n");
    EXPECT_EQ(empty.cpu, "Unknown");
    EXPECT_EQ(empty.cores, "");
    EXPECT_EQ(empty.threads, "?");
    EXPECT_EQ(empty.ram_gb, std::nullopt);
    EXPECT_EQ(empty.ram_modules, "");
    EXPECT_EQ(empty.ram_slots_total, "?");
    EXPECT_EQ(empty.serial, "Unknown");
}

TEST(Hardware, BytesRoundToWholeGibHalvesToEven)
{
    const long long gib = 1LL << 30;
    // Only exact halves go to the even neighbour: 2.5 GiB gives 2, but one byte more gives 3, so
    // the division must not lose single bytes. A sign is accepted; units, fractions, exponents,
    // empty text and values beyond 64 bits give no result.
    for (auto [text, expected] : std::initializer_list<std::pair<std::string, std::optional<std::int64_t>>>{
             {std::to_string(16 * gib), 16},
             {std::to_string(16 * gib - 1), 16},
             {std::to_string(gib / 2), 0},            // 0.5 -> 0
             {std::to_string(gib + gib / 2), 2},      // 1.5 -> 2
             {std::to_string(2 * gib + gib / 2), 2},  // 2.5 -> 2
             {std::to_string(2 * gib + gib / 2 + 1), 3},
             {"17079205888", 16},  // 15.9 GiB as Windows reports 16 GB modules
             {"+1073741824", 1},
             {"-1073741824", -1},
             {"16 GB", std::nullopt},
             {"1.5e10", std::nullopt},
             {"", std::nullopt},
             {"99999999999999999999999", std::nullopt},
         })
        EXPECT_EQ(core::bytes_to_gib(text), expected) << text;
}

TEST(Hardware, ScriptRunPublicAddressAndFailures)
{
    test::MachineSandbox machine;
    test::ScopedFakeHttp http;
    test::ScopedLogCapture log;
    ShortTimeouts fast;
    test::TempDir resources;
    // The resource folder and the settings are shared by the whole process, so their old values
    // are kept here and put back at the end of the test.
    const std::string saved_resources = core::resource_dir();
    core::set_resource_dir(resources.str());
    const core::Settings saved = core::settings();
    core::Settings settings = saved;
    settings.public_ip_url = "https://ip.velmor.example/";
    core::set_settings(settings);
    const std::string record = (machine.tools / "calls.txt").string();
    // The stand-in runs the "script" it is given: a list of actions.
    install_powershell(machine.tools.path(), {"record", record, "run-file"});
    const auto script = resources / "scripts" / "ps1" / "getHardwareInfo.ps1";
    std::filesystem::create_directories(script.parent_path());
    test::write_text(
        script, "print\nCPU=Ryzen 5\nprint\nDISK=SSD|256060514304|C:\nhex\n49 50 3d 31 30 2e 30 2e 30 2e 35 ff 0a\n");

    http->set_reply([](const core::HttpRequest&) { return test::FakeHttp::answer(200, " 203.0.113.7\n"); });
    auto hw = core::get_hardware_info();
    ASSERT_TRUE(hw);
    EXPECT_EQ(hw->cpu, "Ryzen 5");
    // 256060514304 bytes are about 238.5 GiB, just under the half, so the size rounds down to 238.
    EXPECT_EQ(hw->disks, std::vector<std::string>{"238 GB SSD (C:)"});
    EXPECT_EQ(hw->private_ips, std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(hw->public_ip, "203.0.113.7");
    ASSERT_EQ(http->count(), 1u);
    EXPECT_EQ(http->requests()[0].url, "https://ip.velmor.example/");
    EXPECT_EQ(http->requests()[0].connect_timeout, std::chrono::seconds(3));
    EXPECT_EQ(http->requests()[0].read_timeout, std::chrono::seconds(3));
    std::string calls = test::read_text(record);
    EXPECT_EQ(calls, nlohmann::json::array({"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File",
                                            core::get_resource_path("scripts/ps1/getHardwareInfo.ps1")})
                             .dump() +
                         "\n");

    // Every failed answer of the echo service reads "Unavailable"; the rest stays.
    for (auto reply : std::initializer_list<test::FakeHttp::Reply>{
             [](const core::HttpRequest&) {
                 core::HttpResponse r;
                 r.error = "Could not resolve host";
                 return r;
             },
             [](const core::HttpRequest&) { return test::FakeHttp::answer(503, "203.0.113.7"); },
             [](const core::HttpRequest&) {
                 // Status 200 alone is not enough: the body must also look like an address, so
                 // this page and the blank body below are both refused.
                 return test::FakeHttp::answer(200, "<html>Sign in to the hotel Wi-Fi</html>");
             },
             [](const core::HttpRequest&) { return test::FakeHttp::answer(200, "  "); },
         }) {
        http->set_reply(reply);
        auto again = core::get_hardware_info();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->public_ip, "Unavailable");
        EXPECT_EQ(again->cpu, "Ryzen 5");
    }

    // A missing script still gives a record: PowerShell only complains.
    std::filesystem::remove(script);
    install_powershell(machine.tools.path(),
                       {"run-file", "eprint", "The argument 'x.ps1' is not recognized", "exit", "4294770688"});
    auto missing = core::get_hardware_info();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->cpu, "Unknown");
    EXPECT_EQ(missing->cores, "?");
    EXPECT_EQ(missing->ram_gb, std::nullopt);

    // The request count is taken before the two failing runs, so that the check at the end can
    // show they sent nothing.
    const auto requests = http->count();
    // The CPU line arrives before the hang, but a run that times out is dropped as a whole instead
    // of giving a partial record.
    install_powershell(machine.tools.path(), {"print", "CPU=x", "hang"});
    EXPECT_FALSE(core::get_hardware_info());
    EXPECT_EQ(log->count("WARNING Device Info error: powershell.exe timed out"), 1u);
    // Without PowerShell anywhere on the path (Windows keeps its own in the
    // system folder, so the path holds only the stand-ins).
    test::ScopedEnv only_tools("PATH", machine.tools.str());
    std::filesystem::remove(machine.tools / "powershell.exe");
    EXPECT_FALSE(core::get_hardware_info());
    // The shorter search text also matches the timeout line above, so the total is two: that one
    // and the failed start.
    EXPECT_EQ(log->count("WARNING Device Info error: "), 2u);
    EXPECT_EQ(http->count(), requests);  // no address without a record
    core::set_resource_dir(saved_resources);
    core::set_settings(saved);
}

TEST(Antivirus, OnlyTheFixedAgentPathCounts)
{
    // Drive C: is the real one on Windows (the test prefix's under Wine),
    // a folder named by VORADORIVA_DRIVES on Linux.
    test::TempDir drives;
    // On Linux the variable must be set before the first check, because the probe finds its drive
    // C through it.
    test::ScopedEnv env("VORADORIVA_DRIVES", drives.str());
    const std::filesystem::path c = test::on_windows() ? std::filesystem::path("C:/") : drives / "C";
    const auto vendor = c / "Program Files (x86)" / "Trend Micro";
    const auto other = c / "Program Files" / "Trend Micro";
    // The test creates and deletes these folders, so on a real drive it must not go on when either
    // already exists.
    if (test::on_windows() && (std::filesystem::exists(vendor) || std::filesystem::exists(other)))
        GTEST_SKIP() << "this machine has Trend Micro folders of its own";
    // Removal sits in a destructor so that it also happens when the test is left early. The object
    // is created only after the skip check above, so folders that were there before are never
    // deleted.
    struct RemoveAtEnd {
        std::vector<std::filesystem::path> paths;
        ~RemoveAtEnd()
        {
            // With an error code, remove_all reports failures without throwing, which matters
            // inside a destructor; a folder that was never created is no error.
            std::error_code ec;
            for (const auto& p : paths)
                std::filesystem::remove_all(p, ec);
        }
    } cleanup{{vendor, other}};
    EXPECT_EQ(core::check_trend_micro_installed(), (CheckStatus{"error", "Not found!"}));
    // The same file name below the other program folder must not count, so a search across both
    // folders would fail here.
    const auto elsewhere = other / "Client Server Security Agent" / "PccNtMon.exe";
    std::filesystem::create_directories(elsewhere.parent_path());
    test::write_text(elsewhere, "");
    EXPECT_EQ(core::check_trend_micro_installed(), (CheckStatus{"error", "Not found!"}));
    const auto agent = vendor / "Client Server Security Agent" / "PccNtMon.exe";
    std::filesystem::create_directories(agent);  // a folder of that name is no agent
    EXPECT_EQ(core::check_trend_micro_installed(), (CheckStatus{"error", "Not found!"}));
    // The folder has to go first, since a file of the same name cannot be written while it exists.
    std::filesystem::remove(agent);
    test::write_text(agent, "");
    EXPECT_EQ(core::check_trend_micro_installed(), (CheckStatus{"ok", "Installed"}));
}
