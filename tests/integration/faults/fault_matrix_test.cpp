// Each company endpoint against each fault the kit's fault switch plays, plus
// a refused connection and a certificate nobody vouches for. Every cell is the
// outcome the caller sees; no cell may crash, hang or leak a secret into the
// log. The client under test shortens every wait for data to two seconds so
// that a stalled server costs two seconds, not ten.
#include "core/access_gate.h"
#include "core/downloads.h"
#include "core/hudu_api_tool.h"
#include "core/listing.h"
#include "core/report_upload.h"
#include "core/self_update.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/system_probes.h"
#include "net/curl_http.h"
#include "support_env.h"
#include "support_fakes.h"
#include "support_kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

// Asks the kit for a fault on every request and keeps every wait short.
class FaultClient final : public core::HttpClient {
public:
    FaultClient(core::HttpClient& inner, std::string fault) : m_inner(inner), m_fault(std::move(fault)) {}
    core::HttpResponse perform(const core::HttpRequest& request) override
    {
        core::HttpRequest copy = request;
        if (!m_fault.empty())
            copy.headers.emplace_back("X-Kit-Fault", m_fault);
        copy.read_timeout = std::min(copy.read_timeout, std::chrono::seconds(2));
        return m_inner.perform(copy);
    }

private:
    core::HttpClient& m_inner;
    std::string m_fault;
};

// What each caller ends up with.
struct Row {
    const char* fault;
    const char* auth;
    const char* listing;
    const char* download;
    const char* hudu;
    const char* upload;
    const char* update_check;
    const char* self_update;
    const char* public_ip;
};

// "refused" talks to a closed port, "untrusted" to the kit without its CA;
// the other faults are played by the kit's fault switch. "drip" outlasts the
// public address probe's time but never a wait for data; the "huge" rows pad
// the real answer with blanks that every parser would skip, so only the body
// limits turn them down (downloads stream to disk and take any size); the
// gzip one declares a length under every limit and is over only once decoded.
// The update columns: the check as the footer starts it, and the download of
// the published build with its checksum; the public IP as the hardware probe
// fetches it ("address": the kit's echo of the caller).
// One row per fault, one column per endpoint.
// clang-format off
const Row kMatrix[] = {
    // fault        auth          listing      download                 hudu       upload      update check      self-update      public IP
    {"",           "keys",       "3 entries", "the file",              "found",   "accepted", "offered",        "installed",     "address"},
    {"refused",    "no answer",  "failed",    "failed, no file",       "warning", "failed",   "none, warning",  "no checksum",   "Unavailable"},
    {"untrusted",  "no answer",  "failed",    "failed, no file",       "warning", "failed",   "none, warning",  "no checksum",   "Unavailable"},
    {"stall",      "no answer",  "failed",    "failed, no file",       "warning", "failed",   "none, warning",  "no checksum",   "Unavailable"},
    {"slow",       "keys",       "3 entries", "the file",              "found",   "accepted", "offered",        "installed",     "address"},
    {"drip",       "no answer",  "failed",    "failed, partial file",  "warning", "accepted", "offered",        "no checksum",   "Unavailable"},
    {"huge-body",  "no answer",  "failed",    "other bytes",           "warning", "failed",   "none, warning",  "no checksum",   "Unavailable"},
    {"huge-length","no answer",  "failed",    "other bytes",           "warning", "failed",   "none, warning",  "no checksum",   "Unavailable"},
    {"huge-gzip",  "no answer",  "failed",    "other bytes",           "warning", "failed",   "none, warning",  "no checksum",   "Unavailable"},
    {"500",        "no answer",  "failed",    "failed, no file",       "warning", "refused",  "none",           "no checksum",   "Unavailable"},
    {"401",        "code asked", "failed",    "failed, no file",       "warning", "refused",  "none",           "no checksum",   "Unavailable"},
    {"403",        "no answer",  "failed",    "failed, no file",       "warning", "refused",  "none",           "no checksum",   "Unavailable"},
    {"404",        "no answer",  "failed",    "failed, no file",       "warning", "refused",  "none",           "no checksum",   "Unavailable"},
    {"json-type",  "no answer",  "0 entries", "other bytes",           "warning", "accepted", "none, warning",  "discarded",     "Unavailable"},
    {"truncated",  "no answer",  "failed",    "failed, partial file",  "warning", "accepted", "none, warning",  "no checksum",   "Unavailable"},
    {"captive",    "no answer",  "0 entries", "other bytes",           "warning", "accepted", "none, warning",  "discarded",     "Unavailable"},
    {"loop",       "no answer",  "failed",    "failed, no file",       "warning", "refused",  "none, warning",  "no checksum",   "Unavailable"},
    {"other-host", "no answer",  "failed",    "failed, no file",       "warning", "refused",  "none, warning",  "no checksum",   "Unavailable"},
};
// clang-format on

class FaultMatrix : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_kit.start(); }
    static void TearDownTestSuite() { s_kit.stop(); }

    void SetUp() override
    {
        if (!s_kit.skip_reason().empty())
            GTEST_SKIP() << s_kit.skip_reason();
        ASSERT_TRUE(s_kit.running()) << s_kit.error();
    }
    void TearDown() override
    {
        core::set_http_client(nullptr);
        core::set_settings(core::Settings{});
    }

    static inline test::kit::Instance s_kit;
};

std::string auth_outcome()
{
    auto result = core::get_remote_keys();
    if (auto* keys = std::get_if<nlohmann::json>(&result))
        return core::key_member(*keys, "HUDU_API_KEY").empty() ? "keys without the key" : "keys";
    return std::holds_alternative<core::AuthRequired>(result) ? "code asked" : "no answer";
}

std::string listing_outcome(const std::string& base)
{
    auto listing = core::fetch_listing(base + "Tools/");
    if (!listing)
        return listing.error().message.empty() ? "failed without a reason" : "failed";
    return std::to_string(listing->size()) + " entries";
}

std::string download_outcome(const std::string& base, const fs::path& dest, const std::string& original)
{
    auto result = core::download_file(base + "Tools/Toolbox.zip", dest.string());
    const bool exists = fs::exists(dest);
    if (result)
        return !exists ? "ok, no file" : test::read_text(dest) == original ? "the file" : "other bytes";
    if (result.error().message.empty())
        return "failed without a reason";
    if (!exists)
        return "failed, no file";
    return fs::file_size(dest) == 0 ? "failed, empty file" : "failed, partial file";
}

std::string hudu_outcome(const std::string& key, const std::string& hudu_url, test::LogCapture& log)
{
    core::HuduAPITool hudu(key, hudu_url);
    if (auto company = hudu.get_customer_by_id("00042"))
        return core::company_id_number(*company) == "00042" ? "found" : "a wrong company";
    return log.count("WARNING Hudu API Error: ") ? "warning" : "nothing";
}

std::string upload_outcome(const std::string& fault, test::LogCapture& log)
{
    const std::string name = "fault-" + (fault.empty() ? std::string("none") : fault) + ".log";
    if (core::upload_to_velmor_storage("FaultMatrix", name, "fault matrix\r\n"))
        return "accepted";
    return log.count("Upload to Velmor storage failed for " + name) ? "failed" : "refused";
}

// The kit publishes 1.0.0; the running build is older.
std::string update_check_outcome(const core::UpdateEnvironment& env, test::LogCapture& log)
{
    if (auto offered = core::check_for_updates(env))
        return *offered == "1.0.0" ? "offered" : "offered: " + *offered;
    return log.count("WARNING Update check failed: ") ? "none, warning" : "none";
}

std::string self_update_outcome(const core::UpdateEnvironment& env)
{
    auto [ok, message] = core::start_self_update("1.0.0", env);
    const bool written = fs::exists(env.update_dir);
    if (ok)
        return written ? "installed" : "installed, nothing written";
    if (written)
        return "failed, but written: " + message;
    if (message.rfind("Could not fetch update checksum: ", 0) == 0)
        return "no checksum";
    if (message.rfind("Download failed: ", 0) == 0)
        return "no download";
    return message == "Downloaded update failed the integrity check and was discarded." ? "discarded" : message;
}

std::string public_ip_outcome()
{
    const std::string ip = core::fetch_public_ip();
    return ip == "127.0.0.1" ? "address" : ip;
}

}  // namespace

TEST_F(FaultMatrix, EveryEndpointMeetsEveryFaultWithItsOutcome)
{
    const test::kit::Kit& kit = *s_kit;
    const std::string original = test::read_text(kit.docroot() / "Tools" / "Toolbox.zip");
    const std::string hudu_key = kit.var("KIT_HUDU_API_KEY");
    const std::string upload_url = kit.var("KIT_UPLOAD_URL");
    const std::string sig = upload_url.substr(upload_url.find("sig=") + 4);
    const fs::path landing = kit.storage_dir() / "fault-landing.json";
    net::CurlHttpClient trusting(kit.ca_file());
    net::CurlHttpClient distrusting;

    for (const Row& row : kMatrix) {
        const std::string fault = row.fault;
        SCOPED_TRACE("fault: " + (fault.empty() ? std::string("none") : fault));
        test::MachineSandbox machine;
        // The replace script's interpreter, for the rows whose update gets that far.
        test::install_standin(machine.tools.path(), "cmd.exe", {"exit", "0"});
        test::ScopedLogCapture log;
        std::string base = kit.base_url();
        if (fault == "refused")
            base = "https://127.0.0.1:1/";  // nothing listens on a privileged port here
        const std::string played = fault == "refused" || fault == "untrusted" ? "" : fault;
        FaultClient client(fault == "untrusted" ? distrusting : trusting, played);
        core::set_http_client(&client);
        core::Settings settings;
        settings.base_url = base;
        settings.hudu_url = base + "hudu";
        settings.public_ip_url = base + "ip/";
        core::set_settings(settings);
        core::UpdateEnvironment update;
        update.running_version = "0.9.0";
        update.base_url = base;
        update.executable_path = (machine.dir / "VoradoRiva.exe").string();
        update.packaged = true;
        update.update_dir = (machine.dir / "VoradoRivaUpdate").string();
        core::set_service_keys({{"POWER_AUTOMATE_UPLOAD_URL", base + upload_url.substr(kit.base_url().size())}});
        std::error_code ec;
        fs::remove(landing, ec);

        // The callers run side by side, as the window's workers do.
        const auto started = std::chrono::steady_clock::now();
        auto auth = std::async(std::launch::async, auth_outcome);
        auto listing = std::async(std::launch::async, listing_outcome, base);
        auto download = std::async(std::launch::async, download_outcome, base, machine.dir / "Toolbox.zip", original);
        auto hudu = std::async(std::launch::async, hudu_outcome, hudu_key, settings.hudu_url, std::ref(*log.sink));
        auto stored = std::async(std::launch::async, upload_outcome, fault, std::ref(*log.sink));
        auto check = std::async(std::launch::async, update_check_outcome, update, std::ref(*log.sink));
        auto replace = std::async(std::launch::async, self_update_outcome, update);
        auto ip = std::async(std::launch::async, [] {
            const auto asked = std::chrono::steady_clock::now();
            std::string outcome = public_ip_outcome();
            return std::pair(outcome, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        });
        EXPECT_EQ(auth.get(), row.auth);
        EXPECT_EQ(listing.get(), row.listing);
        EXPECT_EQ(download.get(), row.download);
        EXPECT_EQ(hudu.get(), row.hudu);
        EXPECT_EQ(stored.get(), row.upload);
        EXPECT_EQ(check.get(), row.update_check);
        EXPECT_EQ(replace.get(), row.self_update);
        const auto [ip_outcome, ip_seconds] = ip.get();
        EXPECT_EQ(ip_outcome, row.public_ip);
        // For reading only: how long the probe took, and the row's slowest caller.
        std::printf("%-12s public IP %.1f s, row %.1f s\n", fault.empty() ? "none" : fault.c_str(), ip_seconds,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

        // A key sent by the program stays with the host it was meant for.
        if (fs::exists(landing)) {
            EXPECT_EQ(test::read_text(landing).find(hudu_key), std::string::npos) << "the key followed the redirect";
        }
        for (const std::string& line : log->lines()) {
            EXPECT_EQ(line.find(hudu_key), std::string::npos) << line;
            EXPECT_EQ(line.find(sig), std::string::npos) << line;
        }
    }
}
