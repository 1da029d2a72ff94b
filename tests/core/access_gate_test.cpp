/*
 * Feeds prepared JSON answers to core::get_remote_keys() through a fake HTTP client and checks
 * whether the key set is handed over or turned into NoAnswer. A table holds the answers, and the
 * one test walks it with a new fake client and a new log capture per row, so no row sees what an
 * earlier one left. The log is checked as well: silence when the keys are accepted, one fixed
 * warning when they are refused.
 */
#include "core/access_gate.h"
#include "support_fakes.h"

#include <gtest/gtest.h>

using namespace voradoriva;

namespace {

struct KeySetCase {
    const char* name;
    const char* body;  // the 200 answer of the auth endpoint
    bool opens;        // the key set is handed over
};

// The keys reach scripts' environments and command lines: a control
// character in any member the program reads turns the answer into none.
// clang-format off
const KeySetCase kKeySets[] = {
    {"plain",                    R"({"HUDU_API_KEY":"h-1","ATERA_API_KEY":"a","POWER_AUTOMATE_UPLOAD_URL":"https://flow.test/x?sig=1"})", true},
    {"non-ASCII text",           R"({"HUDU_API_KEY":"M\u00fcller \u20ac","ATERA_API_KEY":"\u00a0"})",                            true},
    {"unread member with NUL",   R"({"HUDU_API_KEY":"h","EXTRA":"a\u0000b"})",                                                     true},
    {"NUL splits the block",     R"({"HUDU_API_KEY":"abc\u0000INJECTED_BY_KEYSET=1"})",                                            false},
    {"line break",               R"({"ATERA_API_KEY":"a\r\nset X=1"})",                                                            false},
    {"tab",                      R"({"ATERA_API_KEY":"a\tb"})",                                                                    false},
    {"escape sequence",          R"({"POWER_AUTOMATE_UPLOAD_URL":"https://flow.test/\u001b[2J"})",                                 false},
    {"DEL",                      R"({"HUDU_API_KEY":"a\u007f"})",                                                                  false},
    {"C1 control",               R"({"HUDU_API_KEY":"a\u0085b"})",                                                                 false},
};
// clang-format on

}  // namespace

TEST(AccessGate, KeySetWithControlCharactersIsNoAnswer)
{
    for (const auto& c : kKeySets) {
        SCOPED_TRACE(c.name);
        test::ScopedFakeHttp http;
        http->set_reply([&](const core::HttpRequest&) { return test::FakeHttp::answer(200, c.body); });
        test::ScopedLogCapture log;
        const auto result = core::get_remote_keys();
        EXPECT_EQ(std::holds_alternative<nlohmann::json>(result), c.opens);
        // A refusal has to be NoAnswer itself; another alternative of the result would pass the
        // line above but fail here.
        EXPECT_EQ(std::holds_alternative<core::NoAnswer>(result), !c.opens);
        // The whole log is compared, so the warning cannot carry any part of the refused keys.
        const auto lines = log->lines();
        if (c.opens)
            EXPECT_TRUE(lines.empty()) << lines.front();
        else
            EXPECT_EQ(lines,
                      std::vector<std::string>{"WARNING Access check failed: the key set holds invalid characters"});
    }
}
