/*
 * Checks that an elevated start takes over a data folder owned by another account before it logs
 * into it. The fixture builds such a folder with a logs link to a place outside, and the test runs
 * the start first without and then with elevation. It then looks at the owner, the link, the file
 * behind the link and the order of the log lines.
 */
#include "core/logging.h"
#include "core/paths.h"
#include "platform/file_security.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

// Another account's folder, prepared as a standard user would before the
// first elevated start: its own logs link points where rotation would
// delete and rename as administrator.
struct ForeignDataFolder : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv programdata{"PROGRAMDATA", dir.str()};
    fs::path data = dir / "VoradoRiva";
    fs::path target = dir / "target";

    // Runs before the members are destroyed, so the shared logger lets go of its file before the
    // temporary folder is deleted.
    ~ForeignDataFolder() override { core::Logger::instance().set_file_sink(nullptr); }

    // Returns false where the link or the change of owner is not possible, for example without
    // root rights; the test is then skipped.
    bool prepare()
    {
        fs::create_directories(data);
        fs::create_directories(target);
        test::write_text(target / "app.log.3", "victim");
        test::write_text(data / "velmor_config.json", "{}");
        std::error_code ec;
        fs::create_directory_symlink(target, data / "logs", ec);
        // The quotes keep a path with blanks in one piece for the shell.
        const std::string quoted = "'" + core::to_utf8(data) + "'";
        // The owner changes last, once everything is in place. With -h the link itself changes
        // hands and not the folder it points to.
        return !ec && std::system(("chown -R -h 4242 " + quoted + " 2>/dev/null").c_str()) == 0;
    }
};

constexpr const char* kNoChown = "another account's folder is made with chown and a link here; on Windows the Wine "
                                 "tests set the owner through the descriptor";

}  // namespace

TEST_F(ForeignDataFolder, AnElevatedStartTakesItOverBeforeTheFirstLogLine)
{
    if (!prepare())
        GTEST_SKIP() << kNoChown;
    {
        // Not elevated: nothing is touched.
        test::ScopedEnv plain("VORADORIVA_ELEVATED", std::nullopt);
        // An empty text means success with nothing to report; no value means failure, which
        // value_or makes visible.
        EXPECT_EQ(core::secure_machine_data_dir().value_or("(failed)"), "");
        EXPECT_EQ(platform::directory_owner_state(core::to_utf8(data)), platform::OwnerState::Foreign);
    }
    test::ScopedEnv elevated("VORADORIVA_ELEVATED", "1");
    const auto logging = core::setup_application_log();
    ASSERT_TRUE(logging) << logging.error_message();
    // A marker line: the message about the takeover has to stand before it in the same log.
    core::log_info("after");

    EXPECT_EQ(platform::directory_owner_state(core::to_utf8(data)), platform::OwnerState::Trusted);
    // The link has to be gone, not just unused, or later rotations would still follow it.
    EXPECT_FALSE(fs::is_symlink(data / "logs"));
    EXPECT_EQ(test::read_text(target / "app.log.3"), "victim");
    EXPECT_TRUE(fs::exists(data / "velmor_config.json"));
    const std::string log = test::read_text(data / "logs" / "app.log");
    const auto said = log.find("belonged to another account");
    EXPECT_NE(said, std::string::npos) << log;
    EXPECT_LT(said, log.find("after")) << log;

    // Once ours, a later start leaves it alone.
    EXPECT_EQ(core::secure_machine_data_dir().value_or("(failed)"), "");
}
