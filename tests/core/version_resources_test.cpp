/*
 * Pins down how version texts are classified and split, how the version is read from project.toml,
 * and how resource paths and settings texts are parsed. The tests that touch files point the
 * shared resource folder at their own temporary folder before they call a getter. Malformed input
 * must come back as a fallback value, an empty optional or an error entry.
 */
#include "core/resources.h"
#include "core/settings.h"
#include "core/version.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <optional>

using namespace voradoriva;

TEST(Version, PrereleasePattern)
{
    struct Case {
        const char* version;
        bool pre;
    };
    // The whole text has to match: digits, then a, b or rc, then a closing number. "1.3.2a" lacks
    // that number, "rc1" the leading digits, and a trailing blank is enough to fail.
    for (auto c : {Case{"1.3.2a0", true}, Case{"2.0rc1", true}, Case{"1b12", true}, Case{"1.3.2", false},
                   Case{"1.3.2-beta", false}, Case{"1.3.2a", false}, Case{"rc1", false}, Case{"1.3.2a0 ", false},
                   Case{"0.0.0", false}})
        EXPECT_EQ(core::is_prerelease_version(c.version), c.pre) << c.version;
}

TEST(Version, NumbersForTheWindowsVersionRecord)
{
    struct Case {
        const char* version;
        std::array<unsigned, 3> numbers;
    };
    // Reading stops at the first gap and the rest stays 0, so "1..2" gives 1, 0, 0. Fields of the
    // version record hold 16 bits: 65535 is kept, 65536 becomes 0.
    for (auto c : {Case{"1.3.2a0", {1, 3, 2}}, Case{"2.0rc1", {2, 0, 0}}, Case{"7", {7, 0, 0}},
                   Case{"1.2.3.4", {1, 2, 3}}, Case{"1..2", {1, 0, 0}}, Case{"v1.2", {0, 0, 0}}, Case{"", {0, 0, 0}},
                   Case{"1.65535.65536", {1, 65535, 0}}, Case{"99999999999", {0, 0, 0}}})
        EXPECT_EQ(core::version_numbers(c.version), c.numbers) << c.version;
}

TEST(Version, ReadFromProjectFileOrZero)
{
    test::TempDir dir;
    core::set_resource_dir(dir.str());
    EXPECT_EQ(core::get_app_version(), "0.0.0");
    // In turn: no version key, an unclosed header, a version outside [project], and a number
    // instead of a string. The getter must read the file anew on each call, or the last check
    // would still see 0.0.0.
    for (const char* bad : {"[project]\nname = \"x\"\n", "[project\nversion = \"1\"", "version = \"2.0\"\n",
                            "[project]\nversion = 3\n"}) {
        test::write_text(dir / "project.toml", bad);
        EXPECT_EQ(core::get_app_version(), "0.0.0") << bad;
    }
    test::write_text(dir / "project.toml", "[project]\nversion = \"1.3.2a0\"\n");
    EXPECT_EQ(core::get_app_version(), "1.3.2a0");
}

TEST(Resources, JoinsBothSlashKindsWithoutCheckingExistence)
{
    test::TempDir dir;
    core::set_resource_dir(dir.str());
    auto a = core::get_resource_path("scripts\\bat\\installChrome.bat");
    auto b = core::get_resource_path("scripts/bat/installChrome.bat");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::filesystem::path(a), dir.path() / "scripts" / "bat" / "installChrome.bat");
}

// Characters beyond ASCII where the TOML library tests for blanks once sent
// it into undefined behaviour (found by fuzzing): such texts are malformed,
// and strings keep their letters.
TEST(TomlText, NonAsciiOutsideStringsIsMalformedInsideKept)
{
    for (const char* bad : {"1.\xCE\x9E\xCD\x99"
                            "0.",
                            "3name =+Riva\"\xEF\xBB\xBD\nv = 1\n", "1nam =+\"Vo.\"\"\"\"\"v\"\"e\"\"\xCE\x8E",
                            "[project]\nversion = \xC3\xBC\n"})
        EXPECT_EQ(core::parse_project_version(bad), std::nullopt) << bad;
    // The literal is split before the "e" because a hex escape would take it as a further digit.
    EXPECT_EQ(core::parse_project_version("[project] # Gr\xC3\xBC\xC3\x9F"
                                          "e\nversion = \"1.0\xC3\xA9\"\n"),
              "1.0\xC3\xA9");

    auto load = core::apply_settings_text(core::Settings{}, "base_url = \xCE\x9E\n", "/", "override.toml");
    EXPECT_EQ(load.errors.size(), 1u);
    load = core::apply_settings_text(core::Settings{}, "[company]\noem = \"M\xC3\xBCller & S\xC3\xB6hne\"\n", "/",
                                     "override.toml");
    EXPECT_TRUE(load.errors.empty());
    EXPECT_EQ(load.settings.company["oem"], "M\xC3\xBCller & S\xC3\xB6hne");
}
