/*
 * Checks the text and the file placement of the step log. The first test formats entries at fixed
 * local times and compares whole strings, so line endings and rulers count too. The second points
 * PROGRAMDATA at a temporary folder, writes through the log calls and reads the files back; there
 * a true result from a log call means that the entry was not written.
 */
#include "core/step_log.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

using namespace voradoriva;
using std::chrono::system_clock;

namespace {

system_clock::time_point local(int y, int mo, int d, int h, int mi, int s, int micros)
{
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2025-06 is stored as 125 and 5.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value makes mktime work out daylight saving itself; a fixed 0 or 1 could shift
    // the hour in some time zones.
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm)) + std::chrono::microseconds(micros);
}

const std::string kEquals(60, '=');

}  // namespace

TEST(StepLog, ThreeFormsWithCrLf)
{
    auto t = local(2025, 6, 30, 14, 3, 7, 0);
    EXPECT_EQ(core::format_step_entry("Starting: A via bat", core::StepEntry::Line, t),
              "[14:03:07] Starting: A via bat\r\n");
    EXPECT_EQ(core::format_step_entry("Output from A:\nline 1\r\nline 2", core::StepEntry::Line, t),
              "[14:03:07] Output from A:\r\nline 1\r\nline 2\r\n");
    // Zero microseconds drop the fraction; any other value shows six digits.
    EXPECT_EQ(core::format_step_entry("Version: 1.0\nUser: tech", core::StepEntry::Header, t),
              "\r\n" + kEquals + "\r\nSESSION START: 2025-06-30 14:03:07\r\nVersion: 1.0\r\nUser: tech\r\n" + kEquals +
                  "\r\n");
    EXPECT_EQ(core::format_step_entry("1 succeeded.", core::StepEntry::Footer, t + std::chrono::microseconds(42)),
              std::string(60, '-') + "\r\nSESSION END: 2025-06-30 14:03:07.000042\r\n1 succeeded.\r\n" + kEquals +
                  "\r\n");
}

TEST(StepLog, FileNameFollowsTheDateOfEachCall)
{
    test::TempDir dir;
    test::ScopedEnv programdata("PROGRAMDATA", dir.str());
    auto logs = dir / "VoradoRiva" / "logs";
    // The log folder is made at program start, not here.
    EXPECT_TRUE(core::log_step_at(local(2025, 6, 30, 23, 59, 59, 900000), "late"));
    std::filesystem::create_directories(logs);

    // These two times are 200 ms apart across midnight, so each entry must land in the file of its
    // own date.
    EXPECT_FALSE(core::log_step_at(local(2025, 6, 30, 23, 59, 59, 900000), "before midnight"));
    EXPECT_FALSE(core::log_step_at(local(2025, 7, 1, 0, 0, 0, 100000), "after midnight"));
    EXPECT_EQ(test::read_text(logs / "deploy_2025-06-30.log"), "[23:59:59] before midnight\r\n");
    EXPECT_EQ(test::read_text(logs / "deploy_2025-07-01.log"), "[00:00:00] after midnight\r\n");

    // Today's file through the plain call; each entry is on disk once it returns.
    EXPECT_FALSE(core::log_step("one"));
    EXPECT_FALSE(core::log_step("two", false, true));
    std::string today = test::read_text(core::step_log_path(system_clock::now()));
    // The dashes open the footer entry "two", which shows it was appended right behind "one".
    EXPECT_NE(today.find("] one\r\n------"), std::string::npos);
    EXPECT_NE(today.find("\r\ntwo\r\n" + kEquals + "\r\n"), std::string::npos);
}
