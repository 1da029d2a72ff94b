#include "core/computer_type.h"
#include "platform/environment.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace voradoriva;

TEST(ChassisTypes, EveryNumberMapsByTheTable)
{
    const std::map<long, std::string> special = {
        {8, "NB"},  {9, "NB"},  {10, "NB"}, {11, "NB"},  {12, "NB"}, {14, "NB"},
        {31, "NB"}, {30, "TB"}, {32, "TB"}, {13, "AIO"}, {17, "HV"}, {23, "HV"},
    };
    // The range goes past both ends of the table, so -1, 0, 33 and 40 have to give PC just like
    // the unlisted numbers in between.
    for (long n = -1; n <= 40; ++n) {
        auto it = special.find(n);
        EXPECT_EQ(core::chassis_type_to_code(n), it == special.end() ? "PC" : it->second) << n;
    }
}

TEST(ComputerTypeDetection, ReadsTheFirstChassisTypeThroughPowerShell)
{
    test::TempDir tools;
    test::ScopedPath path(tools.path());
    test::ScopedLogCapture log;
    const std::string record = (tools / "calls.txt").string();

    struct Case {
        std::vector<std::string> actions;
        std::optional<std::string> code;
        const char* warning;
    };
    // Blank output gives no code and no warning, while text that is not a number gives a warning.
    // In the last row 9 alone would mean NB, but the exit code 1 overrules it.
    const Case cases[] = {
        {{"crlf", "13"}, "AIO", nullptr},
        {{"crlf", " 17 ", "crlf", ""}, "HV", nullptr},
        {{"print", "3"}, "PC", nullptr},
        {{"crlf", ""}, std::nullopt, nullptr},
        {{"print", "Desktop"}, std::nullopt, "not a chassis type number: Desktop"},
        {{"print", "9", "exit", "1"}, std::nullopt, "exit code 1"},
    };
    for (const auto& c : cases) {
        test::install_powershell_behind_cmd(tools.path(), record, c.actions);
        // One log capture serves all rows, so a row without a warning is checked against the count
        // taken before its call.
        auto warnings = log->count("WARNING Computer Type Detection error: ");
        EXPECT_EQ(core::detect_computer_type(), c.code) << c.actions[1];
        if (c.warning)
            EXPECT_EQ(log->count(std::string("WARNING Computer Type Detection error: ") + c.warning), 1u);
        else
            EXPECT_EQ(log->count("WARNING Computer Type Detection error: "), warnings);
    }
    std::string calls = test::read_text(record);
    EXPECT_EQ(calls.substr(0, calls.find('\n')),
              test::cmd_record("powershell -NoProfile -NonInteractive -ExecutionPolicy Bypass -command "
                               "\"(Get-WmiObject -Class Win32_SystemEnclosure).ChassisTypes[0]\""));
}
