#include "core/config_ops.h"
#include "core/config_store.h"
#include "core/report_upload.h"
#include "platform/environment.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <regex>
#include <thread>

using namespace voradoriva;
using test::ScopedEnv;

namespace {

// The time zone below is set the POSIX way.
bool posix_standins() { return platform::path_list_separator() == ':'; }

// Prints the serial number first and the model second. The header code tells the two apart by this
// line order alone.
const char* const kIdentityLine =
    "powershell -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "
    "\"(Get-WmiObject Win32_BIOS).SerialNumber; (Get-WmiObject Win32_ComputerSystem).Model\"";

struct UploadFixture : ::testing::Test {
    test::MachineSandbox machine;
    test::ScopedServiceKeys keys{{{"POWER_AUTOMATE_UPLOAD_URL", "https://127.0.0.1:9/flow?sig=secret"}}};
    test::ScopedFakeHttp http;
    test::ScopedLogCapture log;
    std::string record = (machine.dir / "cmd-calls.txt").string();
    // Each test queries the machine's identity anew.
    platform::Seam<std::shared_ptr<core::MachineIdentityCache>>::Override fresh_identity{
        core::machine_identity_cache_seam(), std::make_shared<core::MachineIdentityCache>()};

    void identity_standin(const std::vector<std::string>& actions)
    {
        test::install_powershell_behind_cmd(machine.tools.path(), record, actions);
    }
    std::size_t identity_queries() const
    {
        std::string text = test::read_text(record);
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    void set_config(const std::string& name, const std::string& id, const std::string& type)
    {
        core::update_configuration([&](core::ConfigRecord& c) {
            c["customer_name"] = name;
            c["customer_id"] = id;
            c["computer_type"] = type;
        });
    }
};

}  // namespace

TEST(Base64, Rfc4648VectorsAndBinary)
{
    // The last case needs its explicit length, as the string would otherwise end at the zero byte.
    // It also covers both special characters and padding: FF FE 00 gives //4A and the single FB
    // gives +w==.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\xfb", 4), "//4A+w=="},
    };
    for (const auto& [raw, encoded] : cases)
        EXPECT_EQ(core::base64_encode(raw), encoded) << encoded;
}

TEST_F(UploadFixture, PostsOrderedJsonWithTheAgreedLimits)
{
    std::string content("line 1\r\n\xff\x00end", 13);
    EXPECT_TRUE(core::upload_to_velmor_storage("DeploymentLogs/2026-03", "a.log", content));
    auto requests = http->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://127.0.0.1:9/flow?sig=secret");
    // Compared as text, so the order of the keys is part of the check. A JSON object with sorted
    // keys would put contentBase64 before filename and fail.
    EXPECT_EQ(r.body, R"({"category":"DeploymentLogs/2026-03","filename":"a.log","contentBase64":")" +
                          core::base64_encode(content) + "\"}");
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
    EXPECT_EQ(r.connect_timeout, std::chrono::seconds(20));
    EXPECT_EQ(r.read_timeout, std::chrono::seconds(20));
}

TEST_F(UploadFixture, OnlyOkAndAcceptedCountAsSuccess)
{
    // Other 2xx answers count as failures too: 201 and 204 give false just like 302 or 500.
    for (long status : {200L, 202L, 201L, 204L, 302L, 400L, 500L}) {
        http->set_reply([status](const core::HttpRequest&) { return test::FakeHttp::answer(status); });
        EXPECT_EQ(core::upload_to_velmor_storage("CameraTests", "x.jpg", "x"), status == 200 || status == 202)
            << status;
    }
    EXPECT_EQ(log->lines().size(), 0u) << "a refused status is not logged";
}

TEST_F(UploadFixture, TransportFailureIsAWarningThatNamesTheFileNotTheAddress)
{
    http->set_reply([](const core::HttpRequest&) {
        core::HttpResponse r;
        r.error = "Connection timed out after 20001 milliseconds";
        return r;
    });
    EXPECT_FALSE(core::upload_to_velmor_storage("CameraTests", "x.jpg", "x"));
    ASSERT_EQ(log->lines().size(), 1u);
    // The whole line is compared, so an address added to the message would make this fail.
    EXPECT_EQ(log->lines()[0],
              "WARNING Upload to Velmor storage failed for x.jpg: Connection timed out after 20001 milliseconds");
}

TEST_F(UploadFixture, NoAddressMeansNoRequest)
{
    // The address comes from the held keys only: one in the process
    // environment (where any child would see it) does not count.
    ScopedEnv planted("POWER_AUTOMATE_UPLOAD_URL", "https://127.0.0.1:9/planted");
    // An empty address and a missing key must behave alike. Each pass logs one warning, which
    // makes the two counted below.
    for (const core::ServiceKeys& held : {core::ServiceKeys{{"POWER_AUTOMATE_UPLOAD_URL", ""}}, core::ServiceKeys{}}) {
        test::ScopedServiceKeys no_url(held);
        EXPECT_FALSE(core::upload_to_velmor_storage("AppErrors/2026-03", "e.log", "x"));
    }
    EXPECT_EQ(http->count(), 0u);
    EXPECT_EQ(log->count("WARNING Upload skipped for e.log - POWER_AUTOMATE_UPLOAD_URL not configured."), 2u);
}

TEST_F(UploadFixture, NamesAndCategoriesUseLocalTime)
{
    if (!posix_standins())
        GTEST_SKIP() << "sets the time zone through TZ";
    {
        // POSIX counts the offset westwards, so -1 means one hour ahead of UTC. With no second
        // zone name there is no daylight saving time.
        ScopedEnv tz("TZ", "CET-1");  // UTC+1 all year
        // Changing TZ alone need not reach the C library's time functions. tzset() makes them read
        // it again.
        tzset();
        // 2026-02-28 23:05:00 UTC is 00:05 on the first of March in local time.
        const std::time_t t = 1772319900;
        // In UTC the month would still be 2026-02, so this fails if the category is built from
        // UTC.
        EXPECT_EQ(core::dated_category("DeploymentLogs", t), "DeploymentLogs/2026-03");
        // A given tag goes in front and the PC name is left out. Without a tag the PC name follows
        // the time. The time has underscores in place of colons, which Windows does not allow in
        // file names.
        EXPECT_EQ(core::build_upload_filename("jpg", std::string("CamTest"), t), "CamTest_2026-03-01T00_05_00.jpg");
        EXPECT_EQ(core::build_upload_filename("log", std::nullopt, t), "2026-03-01T00_05_00_PC-7.log");
        {
            ScopedEnv no_pc("COMPUTERNAME", std::nullopt);
            EXPECT_EQ(core::build_upload_filename("log", std::nullopt, t), "2026-03-01T00_05_00_Unknown.log");
        }
        {
            // The PC name comes from the environment; it must not turn into folders.
            ScopedEnv odd_pc("COMPUTERNAME", "..\\x/y:z");
            // The backslash, the slash and the colon each become an underscore, while the dots
            // stay. With no separator left, they cannot lead to a parent folder.
            EXPECT_EQ(core::build_upload_filename("log", std::nullopt, t), "2026-03-01T00_05_00_.._x_y_z.log");
        }
    }
    // Stands outside the block on purpose: TZ is put back when tz goes out of scope, and only then
    // can the C library pick up the original zone.
    tzset();
}

TEST_F(UploadFixture, CurrentTimeShapes)
{
    // The current time is not known in advance, so only the shape of the name is checked, with the
    // PC name and the default tag.
    EXPECT_TRUE(std::regex_match(core::build_upload_filename("log"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d_\d\d_\d\d_PC-7\.log)")));
    EXPECT_TRUE(std::regex_match(core::dated_category("AppErrors"), std::regex(R"(AppErrors/\d{4}-\d\d)")));
}

TEST_F(UploadFixture, HeaderLinesFollowTheConfiguration)
{
    identity_standin({"crlf", "  SN-4711 ", "crlf", "Latitude 7440", "crlf", ""});
    struct Case {
        const char* name;
        const char* id;
        const char* type;
        const char* customer_line;
        const char* type_line;
    };
    const Case cases[] = {
        {"B\xC3\xA4"
         "ckerei M\xC3\xBCller",
         "00042", "NB",
         "Customer: B\xC3\xA4"
         "ckerei M\xC3\xBCller (00042)",
         "Type: NB"},
        {"", "00069", "WS", "Customer: 00069", "Type: WS"},
        {"Only Name", "", "PC", "Customer: Only Name", "Type: PC"},
        {"", "", "", "Customer: Unknown", "Type: Unknown"},
    };
    for (const auto& c : cases) {
        set_config(c.name, c.id, c.type);
        EXPECT_EQ(core::get_machine_context_header(), std::string("PC: PC-7\nSerial: SN-4711\nModel: Latitude 7440\n") +
                                                          c.customer_line + "\n" + c.type_line);
    }
    // "PC" taken in place of a failed detection is the type in force.
    core::take_computer_type_in_place("PC");
    const std::string taken = core::get_machine_context_header();
    core::take_computer_type_in_place("");
    EXPECT_NE(taken.find("\nType: PC"), std::string::npos) << taken;
    EXPECT_EQ(identity_queries(), 1u) << "serial and model are read once per process";
    EXPECT_EQ(test::read_text(record), test::cmd_record(kIdentityLine) + "\n");
}

TEST_F(UploadFixture, FailedOrShortIdentityQueriesGiveUnknownAndAreNotRepeated)
{
    struct Case {
        std::vector<std::string> actions;
        const char* warning;
    };
    const Case cases[] = {
        {{"print", "SN-1", "exit", "1"}, "exit code 1"},
        {{"print", "only one line"}, nullptr},
        {{"hex", "ff fe 0a 41"}, "output is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const platform::Seam<std::shared_ptr<core::MachineIdentityCache>>::Override fresh{
            core::machine_identity_cache_seam(), std::make_shared<core::MachineIdentityCache>()};
        std::filesystem::remove(record);
        identity_standin(c.actions);
        std::size_t warnings_before = log->count("Could not determine serial/model for log header");
        for (int i = 0; i < 2; ++i) {
            std::string header = core::get_machine_context_header();
            EXPECT_NE(header.find("\nSerial: Unknown\nModel: Unknown\n"), std::string::npos) << header;
        }
        EXPECT_EQ(identity_queries(), 1u);
        if (c.warning)
            EXPECT_EQ(log->count(std::string("WARNING Could not determine serial/model for log header: ") + c.warning),
                      1u);
        else
            EXPECT_EQ(log->count("Could not determine serial/model"), warnings_before);
    }
}

TEST_F(UploadFixture, ConcurrentFirstHeadersShareOneQuery)
{
    identity_standin({"sleep", "300", "print", "SN-9", "print", "Model 9"});
    std::vector<std::string> headers(4);
    std::vector<std::thread> threads;
    for (auto& h : headers)
        threads.emplace_back([&h] { h = core::get_machine_context_header(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(identity_queries(), 1u);
    for (const auto& h : headers)
        EXPECT_NE(h.find("Serial: SN-9\nModel: Model 9"), std::string::npos) << h;
}
