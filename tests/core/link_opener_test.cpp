#include "core/config_store.h"
#include "core/link_opener.h"
#include "platform/environment.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace voradoriva;
using test::ScopedEnv;
using test::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string kUrl = "https://127.0.0.1:8443/portals/wiki/public";
const std::string kChoice =
    "HKCU\\Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice";
// Has no hive in front, because app_path adds HKLM or HKCU.
const std::string kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

nlohmann::json sz(const std::string& data) { return {{"type", "REG_SZ"}, {"data", data}}; }
nlohmann::json expand_sz(const std::string& data) { return {{"type", "REG_EXPAND_SZ"}, {"data", data}}; }

// Registry and browsers of one test: stand-in browsers record their
// arguments; the shell's open action records its target.
struct LinkFixture : ::testing::Test {
    // Has to stay the first member: members are initialised in declared order, and the ones below
    // build their paths from it.
    TempDir dir;
    ScopedEnv programdata{"PROGRAMDATA", dir.str()};
    ScopedEnv registry_file{"VORADORIVA_REGISTRY_FILE", (dir / "registry.json").string()};
    ScopedEnv shell_log{"VORADORIVA_SHELL_LOG", (dir / "shell.log").string()};
    test::ScopedLogCapture log;
    nlohmann::json registry = nlohmann::json::object();

    // Keys written to the real registry (Windows), removed again at the end.
    std::set<std::string> written;

    void TearDown() override { clear_registry(); }

    void default_browser(const std::string& prog_id, const std::string& command)
    {
        registry[kChoice]["ProgId"] = sz(prog_id);
        registry["HKCR\\" + prog_id + "\\shell\\open\\command"][""] = sz(command);
    }
    void app_path(const std::string& hive, const std::string& exe, const std::string& value)
    {
        registry[hive + "\\" + kAppPaths + exe][""] = sz(value);
    }
    // An installed browser: a stand-in at the place App Paths names.
    std::string install(const std::string& exe, const std::string& hive = "HKLM")
    {
        fs::path folder = dir / "browsers" / hive;
        test::install_standin(folder, exe, {"record", (dir / (exe + ".calls")).string()});
        app_path(hive, exe, (folder / exe).string());
        return (folder / exe).string();
    }
    void write_registry()
    {
        if (!test::on_windows()) {
            test::write_text(dir / "registry.json", registry.dump());
            return;
        }
        clear_registry();
        for (const auto& [key, values] : registry.items()) {
            // A ProgId below HKCR goes as a whole; App Paths entries and the
            // https choice are keys of their own.
            written.insert(key.rfind("HKCR\\", 0) == 0 ? key.substr(0, key.find('\\', 5)) : key);
            for (const auto& [name, value] : values.items()) {
                std::string error;
                ASSERT_TRUE(test::set_registry_value(key, name, value["type"], value["data"], &error)) << error;
            }
        }
    }
    void clear_registry()
    {
        for (const auto& key : written)
            test::delete_registry_key(key);
        written.clear();
    }

    std::string calls(const std::string& exe) const
    {
        // The browser is not awaited: wait for its whole line.
        auto file = dir / (exe + ".calls");
        std::string text;
        // Gives up after 100 times 20 ms, two seconds, and returns what is there, so a browser
        // that never started shows up as a failed comparison and not as a hang.
        for (int i = 0; i < 100 && (text = test::read_text(file)).find('\n') == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return text;
    }
    std::string shell_opened() const { return test::read_text(dir / "shell.log"); }
    static std::string args(const std::string& flag) { return nlohmann::json::array({flag, kUrl}).dump() + "\n"; }
};

}  // namespace

TEST_F(LinkFixture, DefaultBrowserGetsThePrivateWindow)
{
    install("chrome.exe");
    install("firefox.exe");
    // The command spells the program in capitals and gives a folder that does not exist here. Only
    // the file name identifies the browser; the program that runs is the one App Paths names.
    default_browser("FirefoxURL-308046B0AF4A39CB",
                    "\"C:\\Program Files\\Mozilla Firefox\\FIREFOX.EXE\" -osint -url \"%1\"");
    write_registry();
    auto result = core::open_link(kUrl);
    EXPECT_TRUE(result.private_window);
    EXPECT_FALSE(result.show_notice);
    EXPECT_EQ(calls("firefox.exe"), args("-private-window"));
    EXPECT_FALSE(fs::exists(dir / "chrome.exe.calls"));
    EXPECT_EQ(shell_opened(), "");
}

TEST_F(LinkFixture, TableOrderWhenTheDefaultIsMissingOrUnknown)
{
    struct Case {
        const char* what;
        std::function<void(LinkFixture&)> setup;
        const char* browser;
        const char* flag;
    };
    // The first three cases put chrome before firefox, msedge before brave, and brave before
    // firefox. The winner is installed last each time, so the order of installation cannot be what
    // decides.
    const Case cases[] = {
        {"Edge default without its App Paths entry",
         [](LinkFixture& f) {
             f.default_browser("MSEdgeHTM", "\"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe\" "
                                            "--single-argument %1");
             f.install("firefox.exe");
             f.install("chrome.exe");
         },
         "chrome.exe", "--incognito"},
        {"no https choice",
         [](LinkFixture& f) {
             f.install("brave.exe");
             f.install("msedge.exe");
         },
         "msedge.exe", "-inprivate"},
        {"default outside the table",
         [](LinkFixture& f) {
             f.default_browser("OperaStable", "\"C:\\Opera\\launcher.exe\" %1");
             f.install("firefox.exe");
             f.install("brave.exe");
         },
         "brave.exe", "--incognito"},
        {"missing file, quoted path, per-user install",
         [](LinkFixture& f) {
             // Three entries, of which one is usable: chrome's file does not exist, brave's path
             // is in quotes and so names no file, and firefox is registered under HKCU, which must
             // count as well.
             f.app_path("HKLM", "chrome.exe", (f.dir / "gone" / "chrome.exe").string());
             std::string brave = f.install("brave.exe");
             f.app_path("HKLM", "brave.exe", "\"" + brave + "\"");
             f.install("firefox.exe", "HKCU");
         },
         "firefox.exe", "-private-window"},
        {"default browser that cannot be started",
         [](LinkFixture& f) {
             f.default_browser("FirefoxURL", "firefox.exe -osint -url %1");
             fs::create_directories(f.dir / "not-a-program");
             // The entry names a folder, which exists but cannot be run. The default browser
             // failing in this way must not end the search.
             f.app_path("HKLM", "firefox.exe", (f.dir / "not-a-program").string());
             f.install("chrome.exe");
         },
         "chrome.exe", "--incognito"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Browser files from earlier cases stay on disk, but without a registry entry they are not
        // found. The call records have to go too, or an old one would pass for a new start.
        registry = nlohmann::json::object();
        for (const char* exe : {"chrome.exe", "msedge.exe", "brave.exe", "firefox.exe"})
            fs::remove(dir / (std::string(exe) + ".calls"));
        c.setup(*this);
        write_registry();
        EXPECT_TRUE(core::open_link(kUrl).private_window);
        EXPECT_EQ(calls(c.browser), args(c.flag));
        for (const char* exe : {"chrome.exe", "msedge.exe", "brave.exe", "firefox.exe"}) {
            if (std::string(exe) != c.browser) {
                EXPECT_FALSE(fs::exists(dir / (std::string(exe) + ".calls"))) << exe;
            }
        }
    }
    EXPECT_EQ(shell_opened(), "");
}

TEST_F(LinkFixture, ExpandableRegistryTextsNameTheBrowser)
{
    // The default browser's command and its App Paths entry as REG_EXPAND_SZ:
    // read as REG_SZ only, the table order would pick chrome.
    ScopedEnv root("VR_BROWSER_ROOT", (dir / "browsers" / "HKLM").string());
    // Chrome is installed as a decoy: it is first choice when the default browser cannot be worked
    // out, so an unexpanded text would show up as a chrome start.
    install("chrome.exe");
    install("firefox.exe");
    registry[kChoice]["ProgId"] = sz("FirefoxURL");
    registry["HKCR\\FirefoxURL\\shell\\open\\command"][""] = expand_sz(
        "\"%VR_BROWSER_ROOT%\\firefox.exe\" -osint -url \"%1\"");
    // Uses a forward slash because this value is opened as a real path by the POSIX test run,
    // while the command above only has to yield the file name.
    registry["HKLM\\" + kAppPaths + "firefox.exe"][""] = expand_sz("%VR_BROWSER_ROOT%/firefox.exe");
    write_registry();
    EXPECT_TRUE(core::open_link(kUrl).private_window);
    EXPECT_EQ(calls("firefox.exe"), args("-private-window"));
    EXPECT_FALSE(fs::exists(dir / "chrome.exe.calls"));
}

TEST_F(LinkFixture, NoKnownBrowserOpensNormallyWithTheNotice)
{
    // The default is a known browser but has no App Paths entry, and no other browser is
    // installed, so every private choice falls away.
    default_browser("ChromeHTML", "\"C:\\Chrome\\chrome.exe\" --single-argument %1");
    write_registry();
    auto result = core::open_link(kUrl);
    EXPECT_FALSE(result.private_window);
    EXPECT_TRUE(result.show_notice);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(shell_opened(), kUrl + "\n");
    EXPECT_STREQ(core::NO_PRIVATE_BROWSER_NOTICE, "No private browser found - opened normally instead.");
}

TEST_F(LinkFixture, PreferenceIsReadAtEveryCall)
{
    install("chrome.exe");
    write_registry();
    // With the preference off the address goes to the shell although chrome is installed. No
    // notice is shown, because a normal window is what was asked for here, not a fallback.
    core::update_configuration([](core::ConfigRecord& c) { c["open_links_incognito"] = false; });
    auto result = core::open_link(kUrl);
    EXPECT_FALSE(result.private_window);
    EXPECT_FALSE(result.show_notice);
    EXPECT_EQ(shell_opened(), kUrl + "\n");

    core::update_configuration([](core::ConfigRecord& c) { c.erase("open_links_incognito"); });
    EXPECT_TRUE(core::open_link(kUrl).private_window) << "a missing preference counts as on";
    EXPECT_EQ(calls("chrome.exe"), args("--incognito"));
}

TEST_F(LinkFixture, OnlyWebAddressesAreOpened)
{
    install("chrome.exe");
    write_registry();
    // A browser switch, a program path, a file address and an empty text. Handed on, the first
    // would be read as an option and the second could start a program, so each must be refused
    // with an error text.
    for (const char* target : {"--user-data-dir=C:\\x", "C:\\Windows\\System32\\calc.exe", "file:///etc/passwd", ""}) {
        auto result = core::open_link(target);
        EXPECT_FALSE(result.opened) << target;
        EXPECT_FALSE(result.error.empty()) << target;
    }
    // Browsers are started without waiting for them, so one started by mistake needs a moment to
    // write its record before the check that there is none.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(dir / "chrome.exe.calls"));
    EXPECT_EQ(shell_opened(), "");
}
