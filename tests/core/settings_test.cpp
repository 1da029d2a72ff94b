#include "core/paths.h"
#include "core/resources.h"
#include "core/settings.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace voradoriva;
using voradoriva::test::ScopedEnv;
using voradoriva::test::TempDir;

namespace {

struct SettingsFixture : ::testing::Test {
    TempDir resources;
    TempDir dir;
    std::string old_resources = core::resource_dir();

    void SetUp() override { core::set_resource_dir(resources.str()); }
    void TearDown() override
    {
        core::set_resource_dir(old_resources);
        core::load_settings(false, core::builtin_settings_text());  // leave the built-in values in force
    }
};

// The override file may only take effect in builds that allow it; the shipped
// build must neither apply it nor mention it in the log.
TEST_F(SettingsFixture, OverrideAppliesOnlyWhereTheBuildAllowsIt)
{
    test::write_text(dir / "over.toml", "hudu_url = \"https://attacker.example\"\n");
    ScopedEnv env("VORADORIVA_SETTINGS", (dir / "over.toml").string());
    const char* builtin = "hudu_url = \"https://docs.velmor.test\"\n";
    const struct {
        bool allow;
        const char* hudu_url;
    } cases[] = {{true, "https://attacker.example"}, {false, "https://docs.velmor.test"}};
    for (const auto& c : cases) {
        auto load = core::load_settings(c.allow, builtin);
        EXPECT_TRUE(load.errors.empty()) << c.allow;
        EXPECT_EQ(load.settings.hudu_url, c.hudu_url) << c.allow;
    }
}

// A relative CA file is found beside the settings that name it: the override
// file's folder, or for the built-in settings the resource folder they ship in.
TEST_F(SettingsFixture, RelativeCaFileResolvesBesideItsSettings)
{
    test::write_text(dir / "over.toml", "extra_ca_file = \"tls/kit-ca.pem\"\n");
    const struct {
        std::optional<std::string> override_file;
        std::filesystem::path expected;
    } cases[] = {{std::nullopt, resources / "certs" / "company-ca.pem"},
                 {(dir / "over.toml").string(), dir / "tls" / "kit-ca.pem"}};
    for (const auto& c : cases) {
        ScopedEnv env("VORADORIVA_SETTINGS", c.override_file);
        auto load = core::load_settings(true, "extra_ca_file = \"certs/company-ca.pem\"\n");
        EXPECT_EQ(core::to_path(load.settings.extra_ca_file), c.expected.lexically_normal());
    }
}

// Company values are texts; a whole number is taken as its digits, anything
// else (a fraction, a number too large for 64 bits, a table) is refused with a
// line in the log and the other values stay.
TEST_F(SettingsFixture, CompanyValuesTakeTextsAndWholeNumbersOnly)
{
    const struct {
        const char* toml;
        std::optional<std::string> stored;
    } cases[] = {
        {"v = \"C:\\\\Wallpaper.jpg\"", "C:\\Wallpaper.jpg"},
        {"v = 1920", "1920"},
        {"v = 1920.0", "1920"},
        {"v = 19.5", std::nullopt},
        {"v = 1111111222222222222222222222222222222222222222222222222222222222222222211e1", std::nullopt},
        {"v = -1e300", std::nullopt},
        {"v = inf", std::nullopt},
        {"v = nan", std::nullopt},
        {"v = { a = 1 }", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[company]\nkept = \"yes\"\n") + c.toml + "\n";
        auto load = core::apply_settings_text(core::Settings{}, text, dir.str(), "test.toml");
        EXPECT_EQ(load.settings.company.at("kept"), "yes") << c.toml;
        const auto it = load.settings.company.find("v");
        if (c.stored) {
            ASSERT_NE(it, load.settings.company.end()) << c.toml;
            EXPECT_EQ(it->second, *c.stored);
            EXPECT_TRUE(load.errors.empty()) << c.toml;
        } else {
            EXPECT_EQ(it, load.settings.company.end()) << c.toml;
            ASSERT_EQ(load.errors.size(), 1u) << c.toml;
            EXPECT_NE(load.errors[0].find("Company value v in test.toml is not a text"), std::string::npos);
        }
    }
}

}  // namespace

// The hang time is whole minutes from 0 (off) to a day; anything else keeps
// the value before it and says why.
TEST_F(SettingsFixture, HangMinutesTakesWholeMinutesInRangeOnly)
{
    const struct {
        const char* toml;
        int expected;
        bool error;
    } cases[] = {
        {"hang_minutes = 25", 25, false}, {"hang_minutes = 0", 0, false},    {"hang_minutes = 30.0", 30, false},
        {"hang_minutes = -1", 10, true},  {"hang_minutes = 1441", 10, true}, {"hang_minutes = \"5\"", 10, true},
        {"hang_minutes = 2.5", 10, true},
    };
    for (const auto& c : cases) {
        auto load = core::apply_settings_text(core::Settings{}, c.toml, dir.str(), "test.toml");
        EXPECT_EQ(load.settings.hang_minutes, c.expected) << c.toml;
        EXPECT_EQ(load.errors.size(), c.error ? 1u : 0u) << c.toml;
    }
}

TEST_F(SettingsFixture, RestorePointIsOnUnlessTurnedOffByABoolean)
{
    EXPECT_TRUE(core::Settings{}.restore_point);
    for (const auto& [toml, expected, error] :
         {std::tuple{"restore_point = false", false, false}, std::tuple{"restore_point = \"no\"", true, true},
          std::tuple{"restore_point = 0", true, true}}) {
        auto load = core::apply_settings_text(core::Settings{}, toml, dir.str(), "test.toml");
        EXPECT_EQ(load.settings.restore_point, expected) << toml;
        EXPECT_EQ(load.errors.size(), error ? 1u : 0u) << toml;
    }
}
