// What the start after a self-update tells about it.
#include "core/self_update.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace voradoriva;
namespace fs = std::filesystem;

TEST(UpdateOutcome, TheStartAfterAnUpdateTellsOnceWhetherItTookAndWhy)
{
    struct Case {
        const char* pending;  // nullptr: no update was started
        const char* result;   // nullptr: the script wrote nothing
        const char* running;
        std::optional<bool> installed;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr,     "done\r\n",   "2.0.0", std::nullopt, ""},
        {"2.0.0\n",   "done\r\n",   "2.0.0", true,  "Updated to v2.0.0"},
        {"\xEF\xBB\xBF" "2.0.0 ", "done", "2.0.0", true, "Updated to v2.0.0"},
        {"2.0.0\n",   "done\r\n",   "1.0.0", false, "The update could not be installed: this program is v1.0.0, not "
                                                    "the version that was installed."},
        {"2.0.0\n",   "locked\r\n", "1.0.0", false, "The update could not be installed: the program's file stayed "
                                                    "in use; the previous version was kept."},
        {"2.0.0\n",   "move\r\n",   "1.0.0", false, "The update could not be installed: the new version could not "
                                                    "be moved into place; the previous version was kept."},
        {"2.0.0\n",   nullptr,      "1.0.0", false, "The update could not be installed: the replace script did not "
                                                    "finish."},
        // Anyone may write the temporary folder: an unknown word is no success.
        {"<html>\n",  "done\r\n",   "<html>", false, "The update could not be installed: this program is v<html>, "
                                                     "not the version that was installed."},
        {"2.0.0\n",   "ok\xff",     "2.0.0", false, "The update could not be installed: the replace script did not "
                                                    "finish."},
    };
    // clang-format on
    for (const Case& c : cases) {
        test::TempDir dir;
        core::UpdateEnvironment env;
        env.running_version = c.running;
        env.update_dir = dir.str();
        env.executable_path = (dir / "VoradoRiva.exe").string();
        if (c.pending)
            test::write_text(dir / "update_pending.txt", c.pending);
        if (c.result)
            test::write_text(dir / "update_result.txt", c.result);
        test::ScopedLogCapture log;
        const auto outcome = core::take_update_outcome(env);
        const std::string label = std::string(c.pending ? c.pending : "-") + " / " + (c.result ? c.result : "-");
        ASSERT_EQ(outcome.has_value(), c.installed.has_value()) << label;
        if (!outcome)
            continue;
        EXPECT_EQ(outcome->installed, *c.installed) << label;
        EXPECT_EQ(outcome->message, c.message) << label;
        EXPECT_EQ(log->count(c.message), 1u) << label;
        // Told once.
        EXPECT_FALSE(fs::exists(dir / "update_pending.txt")) << label;
        EXPECT_FALSE(fs::exists(dir / "update_result.txt")) << label;
        EXPECT_FALSE(core::take_update_outcome(env).has_value()) << label;
    }
}
