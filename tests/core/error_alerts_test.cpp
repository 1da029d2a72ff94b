/*
 * Checks the log sink that uploads an alert when an error is logged. An error passes through the
 * Logger to UploadErrorHandler, which applies a cooldown and then hands the upload to an executor;
 * the upload ends at a fake HTTP client that keeps the requests. The fixture supplies a settable
 * clock and an executor that runs the work at once on the logging thread, so uploads can be
 * counted right after each log call. The last test uses the default handler with its real clock
 * and background thread.
 */
#include "core/background_work.h"
#include "core/error_alerts.h"
#include "core/report_upload.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <regex>

using namespace voradoriva;
using namespace std::chrono_literals;

namespace {

struct AlertFixture : ::testing::Test {
    test::MachineSandbox machine;
    test::ScopedServiceKeys url{{{"POWER_AUTOMATE_UPLOAD_URL", "https://127.0.0.1:9/flow?sig=secret"}}};
    test::ScopedFakeHttp http;
    test::ScopedLogCapture log;

    // Clock reading in steady_clock ticks, set through at(). It is declared before sink because
    // the sink's clock reads it.
    std::atomic<std::chrono::steady_clock::rep> now{0};
    std::shared_ptr<core::UploadErrorHandler> sink = std::make_shared<core::UploadErrorHandler>(
        [this] { return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(now.load())); },
        [](std::function<void()> work) { work(); });

    // The machine's identity is cached, so without an empty cache the header could carry what an
    // earlier test had found.
    platform::Seam<std::shared_ptr<core::MachineIdentityCache>>::Override fresh_identity{
        core::machine_identity_cache_seam(), std::make_shared<core::MachineIdentityCache>()};

    void SetUp() override
    {
        // An identity query that fails at once keeps these tests independent
        // of the machine; the header then says "Unknown".
        test::install_standin(machine.tools.path(), "cmd.exe", {"exit", "1"});
        core::Logger::instance().set_second_sink(sink);
    }
    // The Logger outlives the fixture and shares ownership of the sink, whose clock captures the
    // fixture. It has to let go before the members are destroyed.
    void TearDown() override { core::Logger::instance().set_second_sink(nullptr); }

    void at(std::chrono::seconds t)
    {
        now = std::chrono::duration_cast<std::chrono::steady_clock::duration>(t).count();
    }

    static nlohmann::json body(const core::HttpRequest& r) { return nlohmann::json::parse(r.body); }
};

}  // namespace

TEST_F(AlertFixture, OneAlertPerCooldownWhateverTheText)
{
    struct Step {
        int second;
        core::LogLevel level;
        const char* text;
        std::size_t uploads_after;
    };
    // The window counts from the last alert: 1059 is 59 s after the first and stays quiet, 1061 is
    // 61 s after it and alerts, and 1100 is only 39 s after that one. The warning at 1000 opens no
    // window, or the error in the same second would be held back.
    const Step steps[] = {
        {1000, core::LogLevel::Warning, "only a warning", 0},
        {1000, core::LogLevel::Error, "first error", 1},
        {1030, core::LogLevel::Error, "second error, 30 s later", 1},
        {1059, core::LogLevel::Critical, "critical inside the window", 1},
        {1061, core::LogLevel::Warning, "a warning never opens a window", 1},
        {1061, core::LogLevel::Error, "61 s after the first", 2},
        {1100, core::LogLevel::Error, "39 s after the second", 2},
    };
    for (const auto& s : steps) {
        at(std::chrono::seconds(s.second));
        core::Logger::instance().log(s.level, s.text);
        EXPECT_EQ(http->count(), s.uploads_after) << s.text;
    }
    auto requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(
        std::regex_match(body(requests[0])["category"].get<std::string>(), std::regex(R"(AppErrors/\d{4}-\d\d)")));
    // The time is written with underscores because Windows file names cannot contain colons.
    EXPECT_TRUE(std::regex_match(body(requests[0])["filename"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d_\d\d_\d\d_PC-7\.log)")));
}

TEST_F(AlertFixture, BodyIsHeaderEmptyLineAndTheFormattedRecord)
{
    const std::string line = "2026-03-01 00:05:00,123 ERROR root: Deployment crashed: \xC3\xA4";
    // Goes to the sink directly, so the formatted line can differ from the record's message "x";
    // the body must carry the line.
    sink->emit(core::LogRecord{std::chrono::system_clock::now(), core::LogLevel::Error, "root", "x"}, line);
    ASSERT_EQ(http->count(), 1u);
    std::string expected = core::get_machine_context_header() + "\n\n" + line;
    EXPECT_EQ(body(http->requests()[0])["contentBase64"], core::base64_encode(expected));
    // 44 characters cover the first three header lines (9 + 16 + 15) and four of the next.
    EXPECT_EQ(expected.substr(0, 44), "PC: PC-7\nSerial: Unknown\nModel: Unknown\nCust");
}

TEST_F(AlertFixture, ErrorsWhileAnAlertIsSentDoNotRecurse)
{
    // Every clock reading is a minute later, so only the guard for the
    // alert's own thread can stop an error logged there from alerting again.
    std::atomic<int> nested{0};
    sink = std::make_shared<core::UploadErrorHandler>(
        [this] {
            // 61 s is longer than the cooldown, so the cooldown never holds anything back in this
            // test.
            now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(61s).count();
            return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(now.load()));
        },
        [](std::function<void()> work) { work(); });
    core::Logger::instance().set_second_sink(sink);
    http->set_reply([&](const core::HttpRequest&) {
        ++nested;
        // Runs inside the upload, on the same thread. Without the guard, this error would start
        // another upload, which would log another error, and so on.
        core::log_error("error while sending the alert");
        return test::FakeHttp::answer(202);
    });
    core::log_error("the first error");
    EXPECT_EQ(nested.load(), 1);
    EXPECT_EQ(http->count(), 1u);
    EXPECT_EQ(log->count("ERROR error while sending the alert"), 1u) << "still written to the log file";
}

TEST_F(AlertFixture, NoAddressStillStartsTheCooldown)
{
    test::ScopedServiceKeys no_url(core::ServiceKeys{});
    // Ten seconds is less than one cooldown, so the first error passes only if "no alert yet" is
    // not treated as an alert at time zero.
    at(10s);
    core::log_error("before the key set");
    at(20s);
    core::log_error("still inside the cooldown");
    EXPECT_EQ(http->count(), 0u);
    // One message for two errors: the second was stopped by the cooldown before it got as far as
    // looking for an address.
    EXPECT_EQ(log->count("Upload skipped for"), 1u);
}

TEST_F(AlertFixture, LoggingThreadDoesNotWaitForTheHeaderOrTheTransfer)
{
    // The default handler: real clock, the alert on a background thread.
    test::install_standin(machine.tools.path(), "cmd.exe", {"sleep", "1500", "print", "SN", "print", "Model"});
    std::atomic<bool> sent{false};
    http->set_reply([&](const core::HttpRequest&) {
        sent = true;
        return test::FakeHttp::answer(202);
    });
    core::Logger::instance().set_second_sink(std::make_shared<core::UploadErrorHandler>());
    auto start = std::chrono::steady_clock::now();
    core::log_error("logged on the UI thread");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_FALSE(sent.load());
    // Waits for the background upload, which still uses the local flag through the reply function.
    core::background_work().wait_idle();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(http->count(), 1u);
}
