/*
 * Drives HuduAPITool against a fake HTTP layer that answers with a chosen status and body. The two
 * lookups, by customer number and by name, share one request path, so most tests call both and
 * expect the same treatment: the same headers and limits, and an empty result with one logged
 * warning when an answer is unusable. An answer without companies is a normal result and logs
 * nothing. The last test covers the helpers that read name and number from a company record.
 */
#include "core/hudu_api_tool.h"
#include "support_fakes.h"

#include <gtest/gtest.h>

using namespace voradoriva;
using test::FakeHttp;

namespace {

struct HuduFixture : ::testing::Test {
    test::ScopedFakeHttp http;
    test::ScopedLogCapture log;
    // Starts with an empty key, so a test that wants a request to go out has to call update_key
    // first.
    core::HuduAPITool tool{"", "https://docs.test"};

    void reply(long status, const std::string& body)
    {
        // Captures by value, because the reply is used after this method has returned and its
        // parameters are gone.
        http->set_reply([=](const core::HttpRequest&) { return FakeHttp::answer(status, body); });
    }
};

// Two records share one number, which lets a test show that the lookup by number takes the first,
// while the search returns both.
const char* const kTwoCompanies =
    R"({"companies": [{"id": 4, "name": "Alpenblick Hotel", "id_number": "00318"},
                      {"id": 5, "name": "Alpenblick Hotel Filiale Nord", "id_number": "00318"}]})";

}  // namespace

TEST_F(HuduFixture, WithoutAKeyNothingIsSent)
{
    reply(200, kTwoCompanies);
    EXPECT_FALSE(tool.get_customer_by_id("00318"));
    EXPECT_TRUE(tool.search_customers_by_name("Alpen").empty());
    EXPECT_EQ(http->count(), 0u);
}

TEST_F(HuduFixture, RequestsCarryKeyEncodedParameterAndLimits)
{
    tool.update_key("k-1");
    reply(200, kTwoCompanies);
    auto company = tool.get_customer_by_id("00318");
    ASSERT_TRUE(company);
    EXPECT_EQ((*company)["id"], 4) << "the first of two companies with the number wins";
    // The key is replaced between the two requests, so the headers below prove that each request
    // uses the key valid at that moment.
    tool.update_key("k-2");
    EXPECT_EQ(tool.search_customers_by_name("M\xC3\xBCller & S\xC3\xB6hne?").size(), 2u);

    auto requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, "https://docs.test/api/v1/companies?id_number=00318");
    // Encoding works on the UTF-8 bytes: "ü" becomes %C3%BC, a space %20 and the ampersand %26. An
    // unencoded ampersand would end the parameter after "Müller ".
    EXPECT_EQ(requests[1].url, "https://docs.test/api/v1/companies?search=M%C3%BCller%20%26%20S%C3%B6hne%3F");
    using Headers = core::HuduAPITool::Headers;
    EXPECT_EQ(requests[0].headers, (Headers{{"x-api-key", "k-1"}, {"accept", "application/json"}}));
    EXPECT_EQ(requests[1].headers, (Headers{{"x-api-key", "k-2"}, {"accept", "application/json"}}));
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.connect_timeout, std::chrono::seconds(10));
        EXPECT_EQ(r.read_timeout, std::chrono::seconds(10));
        EXPECT_TRUE(r.follow_redirects);
    }
    EXPECT_EQ(log->lines().size(), 0u);
}

TEST_F(HuduFixture, UnknownNumberIsNoError)
{
    tool.update_key("k");
    // An empty list, a missing member and a null all mean "no match".
    for (const char* body : {R"({"companies": []})", R"({})", R"({"companies": null})"}) {
        reply(200, body);
        EXPECT_FALSE(tool.get_customer_by_id("99999")) << body;
        EXPECT_TRUE(tool.search_customers_by_name("nobody").empty()) << body;
    }
    EXPECT_EQ(log->lines().size(), 0u);
}

TEST_F(HuduFixture, FailuresGiveNothingAndOneWarningEach)
{
    tool.update_key("wrong");
    struct Case {
        long status;
        const char* body;
        const char* warning;
    };
    // Covers HTTP errors, a login page instead of JSON, JSON of the wrong kind, and an object
    // whose companies member is not a list. The last three arrive with status 200, so the status
    // alone cannot decide.
    const Case cases[] = {
        {401, R"({"error": "Invalid API key"})", "WARNING Hudu API Error: 401 Client Error"},
        {500, "", "WARNING Hudu API Error: 500 Server Error"},
        {200, "<html>login</html>", "WARNING Hudu API Error: "},
        {200, "[1, 2]", "WARNING Hudu API Error: the answer is not a JSON object"},
        {200, R"({"companies": "all"})", "WARNING Hudu API Error: \"companies\" is not a list"},
    };
    for (const auto& c : cases) {
        reply(c.status, c.body);
        auto before = log->count(c.warning);
        EXPECT_FALSE(tool.get_customer_by_id("00042")) << c.body;
        EXPECT_TRUE(tool.search_customers_by_name("Bäckerei").empty()) << c.body;
        // Two more, one for each lookup. The count is taken as a difference because the third
        // case's text is also the beginning of the other warnings.
        EXPECT_EQ(log->count(c.warning), before + 2) << c.body;
    }
    // A transfer that never got an answer: only the error text is set, and that text must appear
    // in the warning.
    http->set_reply([](const core::HttpRequest&) {
        core::HttpResponse r;
        r.error = "Failed to connect to 127.0.0.1 port 9";
        return r;
    });
    EXPECT_FALSE(tool.get_customer_by_id("00042"));
    EXPECT_EQ(log->count("WARNING Hudu API Error: Failed to connect to 127.0.0.1 port 9"), 1u);
}

TEST_F(HuduFixture, RecordsThatAreNoObjectsAreLeftOut)
{
    tool.update_key("k");
    reply(200, R"({"companies": [7, "x", {"name": "Caf\u00e9 Gr\u00f6\u00dfenwahn", "id_number": "00533"}]})");
    auto found = tool.search_customers_by_name("Caf");
    ASSERT_EQ(found.size(), 1u);
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // \x9F escape.
    EXPECT_EQ(core::company_name(found[0]), "Caf\xC3\xA9 Gr\xC3\xB6\xC3\x9F"
                                            "enwahn");
    ASSERT_TRUE(tool.get_customer_by_id("00533"));
}

TEST(HuduRecords, NameAndNumberFromUntrustedMembers)
{
    // A text keeps its leading zeros, and a non-negative number is turned into digits without
    // padding, so 318 gives "318" and not "00318". Everything else gives an empty text instead of
    // an exception.
    const std::pair<const char*, const char*> numbers[] = {
        {R"({"id_number": "00042"})", "00042"},
        {R"({"id_number": 318})", "318"},
        {R"({"id_number": null})", ""},
        {R"({"id_number": -1})", ""},
        {R"({})", ""},
        {R"({"id_number": ["00042"]})", ""},
    };
    for (const auto& [json, expected] : numbers)
        EXPECT_EQ(core::company_id_number(nlohmann::json::parse(json)), expected) << json;
    EXPECT_EQ(core::company_name(nlohmann::json::parse(R"({"name": 5})")), "");
    EXPECT_EQ(core::company_name(nlohmann::json::parse(R"({"name": "Alpenblick Hotel"})")), "Alpenblick Hotel");
}
