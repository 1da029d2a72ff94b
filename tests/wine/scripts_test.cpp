// The shipped deployment scripts that only change the registry or files, run
// by the real cmd.exe and reg.exe. They change this machine's settings, so
// they only run inside the throwaway Wine prefix of tools/test-wine.sh.
#include "platform/process.h"
#include "wine_support.h"

#include <gtest/gtest.h>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

fs::path scripts_dir()
{
    // VR_BAT_FIXTURES is <source>/tests/fixtures/bat.
    return (fs::path(VR_BAT_FIXTURES).parent_path().parent_path().parent_path() / "data" / "scripts" / "bat")
        .make_preferred();
}

// `system_root`, when given, stands in for the Windows folder: the tools the
// script names by their full path are then the stand-ins in its System32.
core::Expected<platform::CapturedRun> run_script(const std::string& name, const fs::path& system_root = {})
{
    const std::string script = test::utf8_of(scripts_dir() / name);
    // Wine gives every new process its own SystemRoot, so the stand-in is
    // set inside cmd; the script then runs in its place and ends the line.
    const std::string set = system_root.empty() ? "" : "set \"SystemRoot=" + test::utf8_of(system_root) + "\" & ";
    auto options = test::options_for("cmd.exe", {"/d", "/s", "/c", "\"" + set + "\"" + script + "\"\""},
                                     platform::ConsoleMode::HiddenConsole);
    options.raw_command_line = true;
    return platform::run_captured(options, std::chrono::seconds(60));
}

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Read through the API, not reg.exe, so a script's reg call is checked by
// something other than itself; RRF_RT_REG_DWORD also rejects a REG_SZ "0".
std::optional<DWORD> read_dword(HKEY root, const std::string& key, const std::string& name)
{
    DWORD value = 0, size = sizeof value;
    if (::RegGetValueW(root, wide(key).c_str(), wide(name).c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<DWORD> value_count(HKEY root, const std::string& key)
{
    HKEY h = nullptr;
    if (::RegOpenKeyExW(root, wide(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD count = 0;
    LONG rc = ::RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                                 nullptr, nullptr);
    ::RegCloseKey(h);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return count;
}

// A script that ends this user's explorer.exe when tasklist shows it would end
// Wine's desktop process, which carries that name and which the suite needs.
bool tasklist_shows_explorer()
{
    auto list = platform::run_captured(test::options_for("tasklist", {"/fi", "imagename eq explorer.exe", "/nh"}),
                                       std::chrono::seconds(60));
    return list && list->out.find("explorer.exe") != std::string::npos;
}

#define REQUIRE_WINE_PREFIX()                                                                                          \
    if (!test::running_on_wine())                                                                                      \
    GTEST_SKIP() << "changes this machine's settings; runs only in the Wine prefix of tools/test-wine.sh"

}  // namespace

TEST(DeploymentScripts, DwordSettingsAreWrittenAndRerunsKeepThem)
{
    REQUIRE_WINE_PREFIX();
    struct Setting {
        HKEY root;
        std::string root_name, key, name;
        DWORD before, after;
    };
    struct Case {
        std::string script;
        std::vector<Setting> settings;
    };
    const std::string cdm = "Software\\Microsoft\\Windows\\CurrentVersion\\";
    const std::vector<Case> cases = {
        {"disableFastBoot.bat",
         {{HKEY_LOCAL_MACHINE, "HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power", "HiberbootEnabled",
           1, 0}}},
        {"turnOffWindowsWelcomeExperience.bat",
         {{HKEY_CURRENT_USER, "HKCU", cdm + "ContentDeliveryManager", "SubscribedContent-310093Enabled", 1, 0},
          {HKEY_CURRENT_USER, "HKCU", cdm + "UserProfileEngagement", "ScoobeSystemSettingEnabled", 1, 0}}},
        {"enableEndTask.bat",
         {{HKEY_CURRENT_USER, "HKCU", cdm + "Explorer\\Advanced\\TaskbarDeveloperSettings", "TaskbarEndTask", 0, 1}}},
    };
    for (const auto& c : cases) {
        // Start from the opposite value, so a script that writes nothing fails.
        for (const auto& s : c.settings) {
            std::string error;
            ASSERT_TRUE(test::set_registry_value(s.root_name + "\\" + s.key, s.name, "REG_DWORD",
                                                 std::to_string(s.before), &error))
                << s.name << ": " << error;
            ASSERT_EQ(read_dword(s.root, s.key, s.name), s.before) << s.name;
        }
        for (int pass = 1; pass <= 2; ++pass) {
            auto run = run_script(c.script);
            ASSERT_TRUE(run.has_value()) << run.error_message();
            EXPECT_EQ(run->exit_code, 0u) << c.script << " pass " << pass << "\n" << run->out << run->err;
            EXPECT_EQ(run->out.find("ERROR"), std::string::npos) << c.script << "\n" << run->out;
            for (const auto& s : c.settings)
                EXPECT_EQ(read_dword(s.root, s.key, s.name), s.after) << c.script << " " << s.name << " pass " << pass;
        }
    }
}

TEST(DeploymentScripts, ClearRunHistoryEmptiesTheListAndCopesWithoutIt)
{
    REQUIRE_WINE_PREFIX();
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
    test::delete_registry_key("HKCU\\" + key);
    // No list at all (a fresh account): nothing to do, still a success.
    auto run = run_script("clearRunHistory.bat");
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_EQ(run->exit_code, 0u) << run->out << run->err;

    for (auto [name, data] : {std::pair{"a", "notepad\\1"}, {"b", "cmd /c echo x\\1"}, {"MRUList", "ba"}}) {
        std::string error;
        ASSERT_TRUE(test::set_registry_value("HKCU\\" + key, name, "REG_SZ", data, &error)) << error;
    }
    ASSERT_EQ(value_count(HKEY_CURRENT_USER, key), 3u);
    for (int pass = 1; pass <= 2; ++pass) {
        run = run_script("clearRunHistory.bat");
        ASSERT_TRUE(run.has_value()) << run.error_message();
        EXPECT_EQ(run->exit_code, 0u) << "pass " << pass << "\n" << run->out << run->err;
        EXPECT_EQ(run->out, "Run history cleared.\r\n") << "pass " << pass;
        // The values go; the key stays, as Windows keeps it for the next entries.
        EXPECT_EQ(value_count(HKEY_CURRENT_USER, key), 0u) << "pass " << pass;
    }
}

TEST(DeploymentScripts, FinishDeploymentRemovesOnlyTheDownloadFolder)
{
    REQUIRE_WINE_PREFIX();

    test::TempDir dir;
    const fs::path temp = (dir.path() / "temp").make_preferred();
    const fs::path data = (dir.path() / "programdata").make_preferred();
    fs::create_directories(temp / "VoradoRivaDownloads" / "sub");
    fs::create_directories(data);
    test::write_text(temp / "VoradoRivaDownloads" / "setup.msi", "x");
    test::write_text(temp / "VoradoRivaDownloads" / "sub" / "a.exe", "x");
    test::write_text(temp / "other.txt", "keep");
    // Private folders, so the run neither sees nor removes anything of the prefix's.
    test::ScopedEnv temp_env("TEMP", test::utf8_of(temp));
    test::ScopedEnv data_env("PROGRAMDATA", test::utf8_of(data));
    test::ScopedEnv downloads_env("VORADORIVA_DOWNLOADS", test::utf8_of(temp / "VoradoRivaDownloads"));

    for (int pass = 1; pass <= 2; ++pass) {
        auto run = run_script("finishDeployment.bat");
        ASSERT_TRUE(run.has_value()) << run.error_message();
        EXPECT_EQ(run->exit_code, 0u) << "pass " << pass << "\n" << run->out << run->err;
        EXPECT_NE(run->out.find("Deployment finished."), std::string::npos) << run->out;
        EXPECT_FALSE(fs::exists(temp / "VoradoRivaDownloads")) << "pass " << pass;
        EXPECT_EQ(test::read_text(temp / "other.txt"), "keep");
    }
}

// History goes, pins stay: the jump-list files hold the pinned items as well,
// so they are kept and only their usage data is cleared (by the shell, which
// Wine's PowerShell stand-in leaves out).
TEST(DeploymentScripts, ClearFileHistoryRemovesRecentItemsAndKeepsTheJumpListsWithTheirPins)
{
    REQUIRE_WINE_PREFIX();
    test::TempDir dir;
    const fs::path recent = (dir.path() / "Microsoft" / "Windows" / "Recent").make_preferred();
    const fs::path quick_access = recent / "AutomaticDestinations" / "f01b4d95cf55d32a.automaticDestinations-ms";
    const fs::path custom = recent / "CustomDestinations" / "5d696d521de238c3.customDestinations-ms";
    fs::create_directories(quick_access.parent_path());
    fs::create_directories(custom.parent_path());
    test::write_text(recent / "report.docx.lnk", "x");
    test::write_text(quick_access, "pins and history");
    test::write_text(custom, "pins and tasks");
    test::ScopedEnv appdata("APPDATA", dir.str());

    auto run = run_script("clearFileHistory.bat");
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_EQ(run->exit_code, 0u) << run->out << run->err;
    EXPECT_FALSE(fs::exists(recent / "report.docx.lnk"));
    EXPECT_EQ(test::read_text(quick_access), "pins and history");
    EXPECT_EQ(test::read_text(custom), "pins and tasks");
}

// Only a leftover goes. The checks need find's /i and /v, which Wine 8's find
// lacks (and its net lists no shares, its icacls no permissions): there the
// script must delete nothing at all, which is what it does wherever a check
// cannot be made.
TEST(DeploymentScripts, DeleteEmptyFoldersRemovesOnlyLeftoversAndNothingWhenItCannotCheck)
{
    REQUIRE_WINE_PREFIX();
    test::TempDir dir;
    const fs::path drive = (dir.path() / "drive").make_preferred();
    for (const char* folder : {"Leftover\\Sub", "Scans", "Holds\\Sub", "Windows", "Hidden"})
        fs::create_directories(drive / fs::path(folder).make_preferred());
    test::write_text(drive / "Scans" / "desktop.ini", "[.ShellClassInfo]\r\n");
    test::write_text(drive / "Holds" / "Sub" / "a.txt", "x");
    ::SetFileAttributesW((drive / "Hidden").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
    test::ScopedEnv system_drive("SystemDrive", test::utf8_of(drive));
    auto probe = test::options_for("cmd.exe", {"/d", "/c", "echo x| find /i /v \"y\""});
    probe.raw_command_line = true;
    const auto checked = platform::run_captured(probe, std::chrono::seconds(30));
    const bool find_checks = !checked || checked->exit_code == 0;

    auto run = run_script("deleteEmptyFoldersInC.bat");
    ASSERT_TRUE(run.has_value()) << run.error_message();
    for (const char* kept : {"Scans", "Holds", "Windows", "Hidden"})
        EXPECT_TRUE(fs::exists(drive / kept)) << kept;
    if (!find_checks) {
        EXPECT_EQ(run->exit_code, 1u) << run->out;
        EXPECT_NE(run->out.find("no folder was deleted"), std::string::npos) << run->out;
        EXPECT_TRUE(fs::exists(drive / "Leftover"));
        return;
    }
    EXPECT_EQ(run->exit_code, 0u) << run->out << run->err;
    EXPECT_NE(run->out.find("1 empty folder(s) deleted."), std::string::npos) << run->out;
    EXPECT_FALSE(fs::exists(drive / "Leftover"));
}

// The program keeps the PC awake; the scripts no longer touch the power
// settings. Timeouts an earlier version left at "never" come back once, and
// only from a file an administrator wrote (the owner check is PowerShell's, a
// stand-in here, as Wine has none).
TEST(DeploymentScripts, PrepareDeploymentRestoresLeftoverTimeoutsOnceAndOnlyFromAnAdministrator)
{
    REQUIRE_WINE_PREFIX();
    if (tasklist_shows_explorer())
        GTEST_SKIP() << "this Wine's tasklist lists explorer.exe, its desktop, which the script would end; needs "
                        "Windows with a throw-away logon, or a Wine whose tasklist does not list its desktop";
    const struct {
        const char* owner_check_exit;
        std::string powercfg_calls;
    } cases[] = {
        {"0", "[\"/setacvalueindex\",\"SCHEME_CURRENT\",\"SUB_SLEEP\",\"STANDBYIDLE\",\"1800\"]\n"
              "[\"/setacvalueindex\",\"SCHEME_CURRENT\",\"SUB_VIDEO\",\"VIDEOIDLE\",\"600\"]\n"
              "[\"/setactive\",\"SCHEME_CURRENT\"]\n"},
        {"1", ""},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path windows = dir.path() / "Windows";
        const fs::path tools = windows / "System32";
        test::install_standin(tools, "powercfg", {"record", test::utf8_of(tools / "powercfg.log")});
        test::install_standin(tools / "WindowsPowerShell" / "v1.0", "powershell.exe", {"exit", c.owner_check_exit});
        test::ScopedEnv data_env("PROGRAMDATA", dir.str());
        const fs::path backup = dir.path() / "VoradoRiva" / "power_timeouts_backup.txt";
        fs::create_directories(backup.parent_path());
        test::write_text(backup, "STANDBY=1800\r\nMONITOR=600\r\nBOGUS=&calc\r\n");

        for (int pass = 1; pass <= 2; ++pass) {
            // Exit code not checked: it also reports a missing winget.
            auto run = run_script("prepareDeployment.bat", windows);
            ASSERT_TRUE(run.has_value()) << run.error_message();
            EXPECT_FALSE(fs::exists(backup)) << "pass " << pass << "\n" << run->out << run->err;
        }
        EXPECT_EQ(fs::exists(tools / "powercfg.log") ? test::read_text(tools / "powercfg.log") : "", c.powercfg_calls)
            << "owner check exit " << c.owner_check_exit;
    }
}
