#include "core/paths.h"
#include "core/system_probes.h"
#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "platform/win32/win32_util.h"
#include "wine_support.h"

#include <gtest/gtest.h>

using namespace voradoriva;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// Both halves are needed: the code page decides how a byte such as 0x81 decodes, the language
// which locale name is reported.
bool german_locale() { return platform::oem_code_page() == 850 && ::GetSystemDefaultUILanguage() == 0x0407; }
constexpr const char* kNeedsGerman = "needs the German locale (LANG=de_DE.UTF-8, as tools/test-wine.sh sets it)";
}  // namespace

TEST(Win32Encoding, Cp850OutputOfAChildDecodesWithTheOemCodePage)
{
    if (!german_locale())
        GTEST_SKIP() << kNeedsGerman;
    EXPECT_EQ(platform::oem_code_page(), 850u);
    auto run = platform::run_captured(test::options_for(test::helper_path(), {"hex", "55 6e 67 81 6c 74 69 67 65 72"}));
    ASSERT_EQ(run->out, "Ung\x81ltiger");
    EXPECT_EQ(platform::decode_code_page(run->out, platform::oem_code_page()), "Ung\xC3\xBCltiger");
}

TEST(Win32Encoding, InvalidInputOrCodePageGivesNothing)
{
    // A missing text means decoding failed. That differs from the last case, where empty input is
    // valid and gives an empty string.
    struct Case {
        std::string bytes;
        unsigned code_page;
        std::optional<std::string> text;
    };
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, as a plain literal would end at the first one. In the
    // UTF-16LE case 41 00 is U+0041 and AC 20 is U+20AC, which gives "A" and the three bytes E2 82
    // AC.
    for (const Case& c : std::vector<Case>{
             {"\x82\xA0", 932, "\xE3\x81\x82"},             // Shift-JIS hiragana a
             {"\x82", 932, std::nullopt},                   // lone lead byte
             {"\xC3\x28", 65001, std::nullopt},             // broken UTF-8
             {"\x41\x00\xAC\x20"s, 1200, "A\xE2\x82\xAC"},  // UTF-16LE
             {"\x00\xD8"s, 1200, std::nullopt},             // unpaired surrogate
             {"abc", 12345, std::nullopt},                  // no such code page
             {"", 850, ""},
         })
        EXPECT_EQ(platform::decode_code_page(c.bytes, c.code_page), c.text) << c.code_page;
}

TEST(Win32SystemInfo, UiLanguageIsTheSystemDefault)
{
    if (!german_locale())
        GTEST_SKIP() << kNeedsGerman;
    EXPECT_EQ(platform::system_ui_locale(), "de-DE");
}

TEST(Win32SystemInfo, ArchitectureIsTheMachines) { EXPECT_EQ(platform::processor_architecture(), "AMD64"); }

namespace {
// One value under CurrentVersion, put back (or removed) when the test ends.
class SavedCurrentVersionValue {
public:
    // Reads the old value before the test can change it. Only the pointer to the name is kept, so
    // the name must outlive the object; the callers pass literals. KEY_WOW64_64KEY selects the
    // 64-bit view even in a 32-bit build.
    explicit SavedCurrentVersionValue(const wchar_t* name) : m_name(name)
    {
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &m_key);
        wchar_t buffer[512] = {};
        // The size is in bytes and leaves out the last character. The registry may return text
        // without a terminator, and the zeroed last character then still ends it.
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        m_existed = ::RegQueryValueExW(m_key, m_name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
                    ERROR_SUCCESS;
        m_old = buffer;
    }
    ~SavedCurrentVersionValue()
    {
        if (m_existed)
            set(m_old);
        else
            ::RegDeleteValueW(m_key, m_name);
        ::RegCloseKey(m_key);
    }
    bool set(const std::wstring& value)
    {
        // The size counts bytes and includes the terminator: "Windows 10 Pro" has 14 characters,
        // so (14 + 1) * 2 = 30 bytes.
        return ::RegSetValueExW(m_key, m_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    const wchar_t* m_name;
    HKEY m_key = nullptr;
    bool m_existed = false;
    std::wstring m_old;
};
}  // namespace

TEST(Win32SystemInfo, ReleaseNameFromProductNameAndBuildNumber)
{
    if (!test::running_on_wine())
        GTEST_SKIP() << "rewrites the system's version values: only inside a Wine prefix";
    // Declared before the first write, so the old values are read first and put back even when an
    // ASSERT ends the test early.
    SavedCurrentVersionValue product(L"ProductName"), build(L"CurrentBuildNumber"), edition(L"EditionID");
    // The same product name gives Windows 10 with build 19045 and Windows 11 with 22000. Build
    // "9x" is not a number and leaves the name at 10. The edition word and a leading "Microsoft"
    // are dropped, the server name stays as it is, and without a product name the result is empty
    // even though the build is known.
    struct Case {
        const wchar_t* product;
        const wchar_t* build;
        const char* release;
    };
    // Windows 11 still calls itself "Windows 10" in ProductName; the build tells.
    for (const Case& c :
         {Case{L"Windows 10 Pro", L"19045", "Windows 10"}, Case{L"Windows 10 Pro", L"22000", "Windows 11"},
          Case{L"Windows 10 Enterprise", L"26100", "Windows 11"}, Case{L"Windows 10 Pro", L"9x", "Windows 10"},
          Case{L"Windows 8.1 Pro", L"9600", "Windows 8.1"}, Case{L"Microsoft Windows 7", L"7601", "Windows 7"},
          Case{L"Windows Server 2022 Standard", L"20348", "Windows Server 2022"}, Case{L"", L"19045", ""}}) {
        ASSERT_TRUE(product.set(c.product) && build.set(c.build));
        EXPECT_EQ(platform::windows_release_name(), c.release)
            << test::utf8_of(c.product) << " " << test::utf8_of(c.build);
    }
    ASSERT_TRUE(edition.set(L"ProfessionalWorkstation"));
    EXPECT_EQ(platform::windows_edition_id(), "ProfessionalWorkstation");
}

TEST(Win32Registry, TextKindsWrittenThroughRegExe)
{
    // The process id in the key keeps two runs at the same time from sharing values.
    const std::string key = "Software\\VoradoRivaTests\\" + std::to_string(platform::current_process_id());
    const std::string full = "HKCU\\" + key;
    // Stands before the first write, so the key also goes when an ASSERT in the loops below leaves
    // the test.
    struct Cleanup {
        std::string key;
        ~Cleanup() { test::delete_registry_key(key); }
    } cleanup{full};
    // Must be set in this process before the reads below, which expect the expanded text.
    // %NO_SUCH_VARIABLE% has no value and must stay as written.
    test::ScopedEnv base("VR_TEST_EXPAND", "C:\\base");
    struct Case {
        std::string name, type, data;
        bool is_string;
        bool is_expand_string = false;
        // A case that gives no text expects its data back unchanged; only "Expand" differs.
        std::string text = data;  // what is read back
    };
    // "00069" must keep its leading zeros, and the case with the empty name is the default value
    // of the key.
    const std::vector<Case> cases = {
        {"Text", "REG_SZ", "00069", true},
        {"Umlaut", "REG_SZ", "M\xC3\xBCller \xE2\x82\xAC", true},
        {"Empty", "REG_SZ", "", true},
        {"", "REG_SZ", "default value", true},
        {"Number", "REG_DWORD", "123", false},
        {"Expand", "REG_EXPAND_SZ", "%VR_TEST_EXPAND%\\x %NO_SUCH_VARIABLE%", false, true,
         "C:\\base\\x %NO_SUCH_VARIABLE%"},
        {"Multi", "REG_MULTI_SZ", "a\\0b", false},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(test::set_registry_value(full, c.name, c.type, c.data, &error)) << c.name << ": " << error;
    }
    for (const auto& c : cases) {
        auto value = platform::read_registry_value(platform::RegistryHive::CurrentUser, key, c.name);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->is_string, c.is_string) << c.name;
        EXPECT_EQ(value->is_expand_string, c.is_expand_string) << c.name;
        // For the number and the multi-string only the presence and the two false flags are
        // checked, not the data.
        if (c.is_string || c.is_expand_string) {
            EXPECT_EQ(value->data, c.text) << c.name;
        }
    }
    EXPECT_FALSE(platform::read_registry_value(platform::RegistryHive::CurrentUser, key, "Missing"));
    EXPECT_FALSE(platform::read_registry_value(platform::RegistryHive::CurrentUser, key + "\\NoSuchKey", "Text"));
}

TEST(Win32Environment, VariablesFoldersAndAbsolutePaths)
{
    // An empty variable and a missing one must stay apart: the first reads as "", the second as no
    // value.
    test::ScopedEnv empty("VR_TEST_EMPTY", "");
    test::ScopedEnv unset("VR_TEST_UNSET", std::nullopt);
    // 301 characters in 302 UTF-8 bytes, longer than MAX_PATH (260), so a buffer of that size
    // would not hold it.
    test::ScopedEnv text("VR_TEST_TEXT", "\xC3\xBC" + std::string(300, 'x'));
    EXPECT_EQ(platform::get_env("VR_TEST_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(platform::get_env("VR_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(platform::get_env("VR_TEST_TEXT"), "\xC3\xBC" + std::string(300, 'x'));

    std::string temp = platform::temp_dir();
    EXPECT_TRUE(fs::is_directory(test::path_of(temp))) << temp;
    // GetTempPathW ends its result with a backslash; here it must be gone.
    EXPECT_NE(temp.back(), '\\');
    EXPECT_TRUE(platform::is_native_absolute(platform::home_dir())) << platform::home_dir();
    EXPECT_TRUE(platform::is_native_absolute(platform::desktop_dir())) << platform::desktop_dir();
    EXPECT_EQ(platform::path_list_separator(), ';');

    // "C:x" depends on the current folder of drive C, and "\\x" and "/x" on the current drive, so
    // none of them is absolute.
    for (auto [path, absolute] :
         {std::pair{"C:\\x", true}, std::pair{"c:/x", true}, std::pair{"\\\\server\\share", true},
          std::pair{"//server/share", true}, std::pair{"\\\\?\\C:\\x", true}, std::pair{"C:x", false},
          std::pair{"\\x", false}, std::pair{"x\\y", false}, std::pair{"/x", false}, std::pair{"", false}})
        EXPECT_EQ(platform::is_native_absolute(path), absolute) << path;
}

TEST(Win32Shell, OpenRunsTheDefaultActionOrSaysWhyNot)
{
    test::TempDir dir;
    auto marker = dir / "opened.txt";
    auto script = dir / "open me.bat";
    test::write_text(script, "@echo opened> \"" + test::utf8_of(marker) + "\"\r\n");
    auto done = platform::shell_open(test::utf8_of(script));
    ASSERT_TRUE(done) << done.error_message();
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(fs::exists(marker));

    done = platform::shell_open(test::utf8_of(dir / "missing.txt"));
    EXPECT_FALSE(done);
    EXPECT_FALSE(done.error_message().empty());
}

// A file that is no program: the system's message names it instead of
// carrying its "%1" place.
TEST(Win32Shell, FailedOpenNamesTheFile)
{
    test::TempDir dir;
    auto fake = dir / "Setup 19999.exe";
    test::write_text(fake, "not a program");
    auto done = platform::shell_open(test::utf8_of(fake));
    EXPECT_FALSE(done);
    EXPECT_EQ(done.error_message().find('%'), std::string::npos) << done.error_message();
    EXPECT_NE(done.error_message().find("(error "), std::string::npos) << done.error_message();

    for (DWORD code : {DWORD{ERROR_BAD_EXE_FORMAT}, DWORD{ERROR_FILE_NOT_FOUND}}) {
        EXPECT_EQ(platform::win32::error_message(code).find('%'), std::string::npos) << code;
        const std::string named = platform::win32::error_message(code, "Setup 19999.exe");
        EXPECT_EQ(named.find('%'), std::string::npos) << named;
    }
    const std::string bad_exe = platform::win32::error_message(ERROR_BAD_EXE_FORMAT, "Setup 19999.exe");
    EXPECT_NE(bad_exe.find("Setup 19999.exe"), std::string::npos) << bad_exe;
}

// With VORADORIVA_SHELL_LOG set the open request is written down, not
// carried out: tests never start what they download.
TEST(Win32Shell, OpenRequestsAreRecordedWhenTheLogIsSet)
{
    test::TempDir dir;
    auto marker = dir / "opened.txt";
    auto script = dir / "open me.bat";
    test::write_text(script, "@echo opened> \"" + test::utf8_of(marker) + "\"\r\n");
    test::ScopedEnv log{"VORADORIVA_SHELL_LOG", test::utf8_of(dir / "shell.log")};
    auto done = platform::shell_open(test::utf8_of(script));
    ASSERT_TRUE(done) << done.error_message();
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(test::read_text(dir / "shell.log"), test::utf8_of(script) + "\n");
}

TEST(Win32Files, OnlyARegularFileCounts)
{
    test::TempDir dir;
    // The blanks and the umlaut check that the UTF-8 path is converted before Windows sees it.
    const fs::path folder = dir.path() / fs::path(u8"Pr\u00fcfung mit Leerzeichen");
    fs::create_directories(folder);
    test::write_text(folder / "agent.exe", "");
    const std::string base = core::to_utf8(folder);
    EXPECT_TRUE(platform::windows_file_exists(base + "\\agent.exe"));
    EXPECT_FALSE(platform::windows_file_exists(base));  // a folder
    EXPECT_FALSE(platform::windows_file_exists(base + "\\missing.exe"));
    EXPECT_FALSE(platform::windows_file_exists(""));
}

TEST(Win32Files, TheAntivirusAgentAtItsFixedPath)
{
    if (!test::running_on_wine())
        GTEST_SKIP() << "writes below C:\\Program Files (x86): only inside a Wine prefix";
    const fs::path agent = L"C:\\Program Files (x86)\\Trend Micro\\Client Server Security Agent\\PccNtMon.exe";
    std::error_code ec;
    // An agent that is already there is neither overwritten nor removed, and the "Not found!" half
    // is then left out.
    const bool existed = fs::exists(agent, ec);
    if (!existed) {
        EXPECT_EQ(core::check_trend_micro_installed(), (core::CheckStatus{"error", "Not found!"}));
        fs::create_directories(agent.parent_path());
        test::write_text(agent, "");
    }
    // EXPECT rather than ASSERT, so a failure still reaches the removal below.
    EXPECT_EQ(core::check_trend_micro_installed(), (core::CheckStatus{"ok", "Installed"}));
    if (!existed)
        fs::remove_all(L"C:\\Program Files (x86)\\Trend Micro", ec);
}

// The "runas" start of the program's own file: here the test program itself,
// with a filter that runs none of its tests, so the copy ends at once.
TEST(Win32Shell, RestartElevatedStartsTheOwnProgramWithItsArguments)
{
    auto done = platform::restart_elevated({"--gtest_filter=NoSuchTest.None", "--gtest_brief=1"});
    EXPECT_TRUE(done) << done.error_message();
}
