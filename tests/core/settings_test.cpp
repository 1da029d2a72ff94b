#include "core/paths.h"
#include "core/resources.h"
#include "core/settings.h"
#include "support_env.h"

#include <gtest/gtest.h>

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

}  // namespace
