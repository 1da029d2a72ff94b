/*
 * Checks a named lock across processes: one helper takes it and hangs, a second is refused, and
 * once the first is killed a third gets it.
 */
#include "platform/process.h"
#include "platform/single_instance.h"
#include "support_env.h"

#include <gtest/gtest.h>

using namespace voradoriva;
using namespace std::chrono_literals;

TEST(SingleInstance, SecondProcessRefusedUntilFirstIsKilled)
{
    // The process id keeps test runs at the same time from sharing a lock.
    const std::string name = "VoradoRivaTestMutex-" + std::to_string(platform::current_process_id());
    platform::ProcessOptions first;
    first.program = test::helper_path();
    first.working_dir = platform::child_working_dir();
    first.args = {"lock", name, "hang"};
    first.use_job = true;
    auto holder = platform::start_process(first);
    ASSERT_TRUE(holder) << holder.error_message();
    char buf[16] = {};
    // Reading the holder's line first makes sure it has the lock before the probe tries.
    ASSERT_GT((*holder)->read_stdout(buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "locked\n");

    platform::ProcessOptions probe;
    probe.program = test::helper_path();
    probe.working_dir = platform::child_working_dir();
    probe.args = {"lock", name};
    EXPECT_EQ(platform::run_captured(probe).value_or(platform::CapturedRun{}).out, "refused\n");

    (*holder)->kill_tree();
    // The kill is followed by a wait, so the next probe does not race the holder's end.
    ASSERT_TRUE((*holder)->wait(10s));
    EXPECT_EQ(platform::run_captured(probe).value_or(platform::CapturedRun{}).out, "locked\n");
}
