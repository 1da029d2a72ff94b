#include "core/resources.h"
#include "core/settings.h"
#include "core/toml_text.h"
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
    for (auto c : {Case{"1.3.2a0", {1, 3, 2}}, Case{"2.0rc1", {2, 0, 0}}, Case{"7", {7, 0, 0}},
                   Case{"1.2.3.4", {1, 2, 3}}, Case{"1..2", {1, 0, 0}}, Case{"v1.2", {0, 0, 0}},
                   Case{"", {0, 0, 0}}, Case{"1.65535.65536", {1, 65535, 0}}, Case{"99999999999", {0, 0, 0}}})
        EXPECT_EQ(core::version_numbers(c.version), c.numbers) << c.version;
}

TEST(Version, ReadFromProjectFileOrZero)
{
    test::TempDir dir;
    core::set_resource_dir(dir.str());
    EXPECT_EQ(core::get_app_version(), "0.0.0");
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

// Non-ASCII text outside strings and comments is never valid TOML, and some of
// it sends the TOML library into undefined behaviour: it is refused before
// parsing. Inside strings and comments it is kept.
TEST(TomlText, NonAsciiOnlyInsideStringsAndComments)
{
    struct Case {
        const char* text;
        std::optional<std::size_t> stray_line;
    };
    for (auto c : {Case{"1.\xCE\x9E\xCD\x99" "0.", 1}, Case{"a = 1\nb = \xC3\xBC\n", 2},
                   Case{"name = \"M\xC3\xBCller & S\xC3\xB6hne\"\n", std::nullopt},
                   Case{"# Gr\xC3\xBC\xC3\x9F" "e\nx = 'caf\xC3\xA9'\n", std::nullopt},
                   Case{"x = \"\"\"\nline \xE2\x9C\x93\n\"\"\"\ny = \xE2\x9C\x93\n", 4},
                   Case{"x = '''\n\xC3\xA9'''\n", std::nullopt}, Case{"x = \"a\\\"\xC3\xA9\"\n", std::nullopt},
                   Case{"x = \"unterminated \xC3\xA9", std::nullopt}})
        EXPECT_EQ(core::stray_non_ascii_line(c.text), c.stray_line) << c.text;

    EXPECT_EQ(core::parse_project_version("1.\xCE\x9E\xCD\x99" "0."), std::nullopt);
    auto load = core::apply_settings_text(core::Settings{}, "base_url = \xCE\x9E\n", "/", "override.toml");
    ASSERT_EQ(load.errors.size(), 1u);
    EXPECT_NE(load.errors[0].find("(line 1)"), std::string::npos) << load.errors[0];
}
