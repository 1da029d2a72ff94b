// The upload flow, error alerts and the documentation-service client against
// the server kit's stand-ins, over HTTPS with the kit's own CA.
#include "core/cam_test_report.h"
#include "core/error_alerts.h"
#include "core/hudu_api_tool.h"
#include "core/report_upload.h"
#include "net/curl_http.h"
#include "support_env.h"
#include "support_fakes.h"
#include "support_kit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

// One kit instance for the whole program.
class KitEnvironment : public ::testing::Environment {
public:
    // The result of start() is not looked at here: when the kit does not start, KitFixture::SetUp
    // reads skip_reason() and error() and decides for each test whether that is a skip or a
    // failure.
    void SetUp() override { s_kit.start(); }
    void TearDown() override { s_kit.stop(); }

    // Gives an empty string while the kit is down. KitFixture's member initialisers call this
    // before its SetUp can skip, so without the check they would reach into an instance that is
    // not running.
    static std::string var(const std::string& name) { return s_kit.running() ? s_kit->var(name) : std::string(); }

    static inline test::kit::Instance s_kit;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it, so it must not be deleted here.
const auto* const g_kit = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

struct KitFixture : ::testing::Test {
    test::MachineSandbox machine;
    test::ScopedServiceKeys upload{{{"POWER_AUTOMATE_UPLOAD_URL", KitEnvironment::var("KIT_UPLOAD_URL")}}};
    test::ScopedLogCapture log;
    std::unique_ptr<net::CurlHttpClient> http;
    platform::Seam<std::shared_ptr<core::MachineIdentityCache>>::Override fresh_identity{
        core::machine_identity_cache_seam(), std::make_shared<core::MachineIdentityCache>()};

    void SetUp() override
    {
        if (!KitEnvironment::s_kit.skip_reason().empty())
            GTEST_SKIP() << KitEnvironment::s_kit.skip_reason();
        ASSERT_TRUE(KitEnvironment::s_kit.running()) << KitEnvironment::s_kit.error();
        http = std::make_unique<net::CurlHttpClient>(KitEnvironment::var("KIT_CA_FILE"));
        core::set_http_client(http.get());
    }
    void TearDown() override { core::set_http_client(nullptr); }

    // Gives the place where the kit would keep the file, which need not exist: the wrong-address
    // test asks for a file that was refused.
    static fs::path stored(const std::string& category, const std::string& filename)
    {
        return KitEnvironment::s_kit->stored(category, filename);
    }
};

}  // namespace

TEST_F(KitFixture, UploadArrivesUnderItsCategoryByteForByte)
{
    const std::string category = core::dated_category("DeploymentLogs");
    const std::string name = core::build_upload_filename("log");
    // The content mixes CRLF, a valid UTF-8 letter, two bytes that are not valid UTF-8 and a NUL,
    // so any text conversion on the way would show. The NUL is added as a character because a
    // string literal would be cut off at it.
    const std::string content = std::string("session start\r\n\xC3\xA4\xff\xfe") + '\0' + " end\r\n";
    ASSERT_TRUE(core::upload_to_velmor_storage(category, name, content));
    EXPECT_EQ(test::read_text(stored(category, name)), content);

    // The flow refuses a second file of the same name (409): not a success.
    EXPECT_FALSE(core::upload_to_velmor_storage(category, name, "other"));
    EXPECT_EQ(test::read_text(stored(category, name)), content);

    // Not "CamTest": the camera test below uploads that name within the same second.
    const std::string photo = core::build_upload_filename("jpg", std::string("KitPhoto"));
    EXPECT_TRUE(core::upload_to_velmor_storage("CameraTests", photo, std::string("\xff\xd8\xff\xe0", 4)));
    EXPECT_TRUE(fs::exists(stored("CameraTests", photo)));
    // The refused duplicate above leaves no line in the captured log either; the caller learns of
    // it from the return value.
    EXPECT_EQ(log->lines().size(), 0u);
}

TEST_F(KitFixture, CameraPhotoArrivesDirectlyUnderCameraTests)
{
    test::ScopedServiceKeys upload{{{"POWER_AUTOMATE_UPLOAD_URL", KitEnvironment::var("KIT_UPLOAD_URL")}}};
    const fs::path photo = machine.dir / "temp_cam_1765000000.jpg";
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + "photo bytes" + std::string("\xff\xd9", 2);
    test::write_text(photo, jpeg);
    core::send_cam_test_report(photo.string());

    std::vector<fs::path> stored_files;
    const fs::path category = KitEnvironment::s_kit->storage_dir() / "CameraTests";
    // The report call hands back no file name, so the photo is found by its content. The search is
    // recursive so that a copy stored in a subfolder is found as well and then fails the parent
    // folder check below.
    for (const auto& entry : fs::recursive_directory_iterator(category))
        if (entry.is_regular_file() && test::read_text(entry.path()) == jpeg)
            stored_files.push_back(entry.path());
    ASSERT_EQ(stored_files.size(), 1u);
    EXPECT_EQ(stored_files[0].parent_path().filename(), "CameraTests");
    EXPECT_EQ(stored_files[0].filename().string().rfind("CamTest_", 0), 0u) << stored_files[0];
    EXPECT_EQ(log->lines().size(), 0u);

    // A photo deleted before the upload read it is no error.
    core::send_cam_test_report((machine.dir / "temp_cam_gone.jpg").string());
    EXPECT_EQ(log->lines().size(), 0u);
}

TEST_F(KitFixture, WrongAddressIsRefusedWithoutAWarning)
{
    std::string url = KitEnvironment::var("KIT_UPLOAD_URL");
    // Keeps the address up to and including "sig=" and replaces the signature: "...sig=abc"
    // becomes "...sig=forged". Server and path stay right, so the refusal comes from the signature
    // alone.
    test::ScopedServiceKeys wrong{{{"POWER_AUTOMATE_UPLOAD_URL", url.substr(0, url.find("sig=") + 4) + "forged"}}};
    EXPECT_FALSE(core::upload_to_velmor_storage("CameraTests", "forged.jpg", "x"));
    EXPECT_FALSE(fs::exists(stored("CameraTests", "forged.jpg")));
    EXPECT_EQ(log->lines().size(), 0u);
}

TEST_F(KitFixture, ErrorAlertIsStoredWithHeaderAndRecord)
{
    test::install_standin(machine.tools.path(), "cmd.exe", {"crlf", "SN-4711", "crlf", "Latitude 7440"});
    // The second callback runs the upload work at once on the calling thread, so the alert is
    // already stored when log_error returns and the test need not wait.
    auto sink = std::make_shared<core::UploadErrorHandler>([] { return std::chrono::steady_clock::now(); },
                                                           [](std::function<void()> work) { work(); });
    core::Logger::instance().set_second_sink(sink);
    core::log_error("Deployment step failed: winget exited with 0x8A150014");
    core::Logger::instance().set_second_sink(nullptr);

    const fs::path folder = KitEnvironment::s_kit->storage_dir() / core::dated_category("AppErrors");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    // One logged error gives one file. The tests share the kit's storage, so another test that
    // raised an alert in this category would upset this count.
    ASSERT_EQ(files.size(), 1u);
    // The first 19 characters are left unchecked; the rest must be exactly the PC name and the
    // extension.
    EXPECT_EQ(files[0].filename().string().substr(19), "_PC-7.log");
    std::string body = test::read_text(files[0]);
    EXPECT_EQ(body.substr(0, body.find("\n\n")),
              "PC: PC-7\nSerial: SN-4711\nModel: Latitude 7440\nCustomer: Unknown\nType: Unknown");
    std::string record = body.substr(body.find("\n\n") + 2);
    EXPECT_NE(record.find(" ERROR root: Deployment step failed: winget exited with 0x8A150014"), std::string::npos)
        << record;
    EXPECT_EQ(record.find('\n'), std::string::npos);
}

TEST_F(KitFixture, DocumentationServiceLookUpsAndSearches)
{
    core::HuduAPITool hudu(KitEnvironment::var("KIT_HUDU_API_KEY"), KitEnvironment::var("KIT_HUDU_URL"));
    auto company = hudu.get_customer_by_id("00042");
    ASSERT_TRUE(company);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the "c" of "ckerei" would be read as part of \xA4. The same holds for the other split
    // names below.
    EXPECT_EQ(core::company_name(*company), "B\xC3\xA4"
                                            "ckerei M\xC3\xBCller GmbH");
    auto first = hudu.get_customer_by_id("00318");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["id"], 4);
    EXPECT_FALSE(hudu.get_customer_by_id("99999"));

    // Flattens each company to "name|number", so one comparison covers names, numbers, count and
    // order. A company without a number ends in the bare bar.
    auto names = [](const std::vector<core::HuduCompany>& found) {
        std::vector<std::string> out;
        for (const auto& c : found)
            out.push_back(core::company_name(c) + "|" + core::company_id_number(c));
        return out;
    };
    // The capital umlaut in the search text has to match the small one in both names, so ASCII
    // case folding would not be enough.
    EXPECT_EQ(names(hudu.search_customers_by_name("M\xC3\x9CLLER")),
              (std::vector<std::string>{"B\xC3\xA4"
                                        "ckerei M\xC3\xBCller GmbH|00042",
                                        "M\xC3\xBCller Logistik AG|00420"}));
    // An unescaped ampersand ends a value in a URL query, so this search also covers the escaping
    // of the text.
    EXPECT_EQ(names(hudu.search_customers_by_name("& S\xC3\xB6hne")),
              (std::vector<std::string>{"Schr\xC3\xB6"
                                        "der & S\xC3\xB6hne KG|00215"}));
    EXPECT_EQ(names(hudu.search_customers_by_name("ohne Nummer")), (std::vector<std::string>{"Neukunde ohne Nummer|"}));
    EXPECT_EQ(log->lines().size(), 0u);

    core::HuduAPITool wrong("not-the-key", KitEnvironment::var("KIT_HUDU_URL"));
    EXPECT_FALSE(wrong.get_customer_by_id("00042"));
    EXPECT_TRUE(wrong.search_customers_by_name("Alpen").empty());
    // With a wrong key both calls give the same empty results as an unknown company. Only the log
    // tells them apart: one warning per call here, none for the unknown number 99999 above.
    EXPECT_EQ(log->count("WARNING Hudu API Error: 401 Client Error"), 2u);
}

// A key never follows a redirect to another host, and the kit's CA is trusted
// only for the origins it is given. Both names below reach the same server.
TEST_F(KitFixture, KeysAndTheCompanyCaStayWithTheirOrigin)
{
    const std::string port = KitEnvironment::var("KIT_PORT");
    const struct {
        const char* host;
        bool found;
    } redirects[] = {{"127.0.0.1", true}, {"localhost", false}};
    // Both requests start at 127.0.0.1. A redirect to the same name is followed and finds the
    // company; one to localhost is refused and logged once, though the same server would have
    // answered.
    for (const auto& c : redirects) {
        core::HuduAPITool hudu(KitEnvironment::var("KIT_HUDU_API_KEY"),
                               "https://127.0.0.1:" + port + "/moved/" + c.host + "/hudu");
        EXPECT_EQ(hudu.get_customer_by_id("00042").has_value(), c.found) << c.host;
    }
    EXPECT_EQ(log->count("Redirect to another host refused: https://localhost:" + port), 1u);

    // Any address of the origin names it; one that cannot be read names none,
    // and a list of nothing else leaves the CA trusted nowhere.
    net::CurlHttpClient scoped(KitEnvironment::var("KIT_CA_FILE"),
                               {"https://localhost:" + port + "/velmor/", "::not an address"});
    // A list without a usable address must not act like the one-argument constructor, with which
    // the fixture's client reaches the kit.
    net::CurlHttpClient nowhere(KitEnvironment::var("KIT_CA_FILE"), {"::not an address"});
    const struct {
        net::CurlHttpClient* client;
        const char* host;
        bool trusted;
    } origins[] = {{&scoped, "localhost", true}, {&scoped, "127.0.0.1", false}, {&nowhere, "localhost", false}};
    for (const auto& c : origins) {
        core::HttpRequest request;
        request.url = "https://" + std::string(c.host) + ":" + port + "/ip/";
        auto response = c.client->perform(request);
        // What counts is whether the exchange completed, not its HTTP status: an untrusted
        // certificate ends it before there is a response.
        EXPECT_EQ(response.completed, c.trusted) << c.host << ": " << response.error;
    }
}
