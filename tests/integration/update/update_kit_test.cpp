// The update check and the download of a new build against the server kit's
// channels, with builds put there by the kit's publishing tool.
#include "core/file_io.h"
#include "core/self_update.h"
#include "core/update_signature.h"
#include "core/version.h"
#include "net/curl_http.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support_env.h"
#include "support_fakes.h"
#include "support_kit.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

class UpdateKit : public ::testing::Test {
protected:
    static inline test::kit::Instance s_kit;
    static inline std::unique_ptr<net::CurlHttpClient> s_curl;

    // The curl client stays null when the kit does not start. SetUp dereferences it, so its skip
    // and running checks have to come before that.
    static void SetUpTestSuite()
    {
        if (s_kit.start())
            s_curl = std::make_unique<net::CurlHttpClient>(s_kit->ca_file());
    }
    static void TearDownTestSuite()
    {
        s_kit.stop();
        s_curl.reset();
    }

    void SetUp() override
    {
        if (!s_kit.skip_reason().empty())
            GTEST_SKIP() << s_kit.skip_reason();
        ASSERT_TRUE(s_kit.running()) << s_kit.error();
        m_client = std::make_unique<test::RecordingClient>(*s_curl);
        core::set_http_client(m_client.get());
        // The program lives in a folder whose name holds blanks and non-ASCII letters.
        fs::create_directories(program_dir());
        test::write_text(program_dir() / "VoradoRiva.exe", "old build");
        // Each test publishes what it needs into fresh channel folders.
        fs::remove_all(s_kit->docroot() / "Portable_Programs" / "VoradoRiva");
        test::install_standin(m_tools.path(), "cmd.exe",
                              {"record", (m_temp / "cmd-args.jsonl").string(), "record-env", record_env(), "OLD_EXE",
                               "record-env", record_env(), "NEW_EXE", "record-env", record_env(), "VR_SELF",
                               "record-env", record_env(), "VR_RESULT", "record-env", record_env(), "OLD_PID"});
    }
    void TearDown() override { core::set_http_client(nullptr); }

    fs::path program_dir() const { return m_temp / "Program Files \xC3\x84" / "Velmor"; }
    std::string record_env() const { return (m_temp / "cmd-env.txt").string(); }
    fs::path update_dir() const { return m_temp / "VoradoRivaUpdate"; }

    // The channel follows from the running version: "1.0.0" gives the stable one, a pre-release
    // such as "1.3.2a0" the beta one. No public key is set here; the signature test adds its own.
    core::UpdateEnvironment environment(const std::string& running = "1.0.0") const
    {
        core::UpdateEnvironment env;
        env.running_version = running;
        env.prerelease = core::is_prerelease_version(running);
        env.base_url = s_kit->base_url();
        env.executable_path = (program_dir() / "VoradoRiva.exe").string();
        env.packaged = true;
        env.update_dir = update_dir().string();
        return env;
    }

    // Runs the kit's publishing tool; returns its exit code.
    static int publish(std::vector<std::string> args)
    {
        platform::ProcessOptions options;
        options.program = (test::kit::kit_dir() / "publish.sh").string();
        options.working_dir = platform::child_working_dir();
        options.args = std::move(args);
        auto run = platform::run_captured(options, std::chrono::minutes(1));
        EXPECT_TRUE(run.has_value()) << run.error_message();
        EXPECT_EQ(run->exit_code, 0u) << run->err;
        return static_cast<int>(run->exit_code);
    }
    fs::path build(const std::string& content)
    {
        const fs::path file = m_temp / "build.exe";
        test::write_text(file, content);
        return file;
    }
    static void put(const std::string& relative, const std::string& content)
    {
        test::kit::put_file(*s_kit, "Portable_Programs/VoradoRiva/" + relative, content);
    }

    test::TempDir m_temp;
    test::TempDir m_tools;
    // Initialised from m_tools, which therefore has to be declared before it.
    test::ScopedPath m_path{m_tools.path()};
    std::unique_ptr<test::RecordingClient> m_client;
};

}  // namespace

TEST_F(UpdateKit, PublishedVersionIsOfferedWhenItDiffersInAnyWay)
{
    struct Case {
        const char* running;
        const char* stable;  // nullptr: no version file
        const char* beta;
        std::optional<std::string> offered;
    };
    // The versions are compared for difference, not for order: "0.9.0\n" is trimmed to "0.9.0",
    // differs from "1.0.0" and is offered. In each row the other channel holds a version that
    // would be offered if it were read by mistake.
    const Case cases[] = {
        {"1.0.0", "1.0.0", "9.9.9b1", std::nullopt},
        {"1.0.0", "\xEF\xBB\xBF 1.0.0 \r\n", "9.9.9b1", std::nullopt},  // BOM and blanks
        {"1.0.0", "0.9.0\n", "9.9.9b1", "0.9.0"},                       // older: offered too
        {"1.0.0", "1.0.0a1", "9.9.9b1", "1.0.0a1"},
        {"1.3.2a0", "9.9.9", "1.3.2a1\n", "1.3.2a1"},  // beta channel
        {"1.3.2a0", "9.9.9", "1.3.2a0", std::nullopt},
        {"1.0.0", nullptr, "9.9.9b1", std::nullopt},  // 404: no update
    };
    for (const auto& c : cases) {
        // Without this the last row would still find the stable version file of the row before and
        // be offered 9.9.9.
        fs::remove_all(s_kit->docroot() / "Portable_Programs" / "VoradoRiva");
        if (c.stable)
            put("version.txt", c.stable);
        put("beta/version.txt", c.beta);
        EXPECT_EQ(core::check_for_updates(environment(c.running)), c.offered)
            << c.running << " / " << (c.stable ? c.stable : "none");
    }
    const auto requests = m_client->requests();
    ASSERT_FALSE(requests.empty());
    // The last row got a 404 for the stable file. That this is still the final request shows that
    // the check did not turn to the beta channel afterwards.
    EXPECT_EQ(requests.back().url, s_kit->base_url() + "Portable_Programs/VoradoRiva/version.txt");
    EXPECT_EQ(requests.back().connect_timeout, std::chrono::seconds(5));
    EXPECT_EQ(requests.back().read_timeout, std::chrono::seconds(5));
}

TEST_F(UpdateKit, PublishedBuildIsWrittenWithTheScriptWhichIsStartedWithThePathsInItsEnvironment)
{
    ASSERT_EQ(publish({s_kit->docroot().string(), "1.1.0", build("new build \x01\x02").string()}), 0);
    // Moved server: every request is redirected once.
    core::UpdateEnvironment env = environment();
    env.base_url = s_kit->base_url() + "moved/";
    auto [ok, message] = core::start_self_update("1.1.0", env);
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(message, "Update installed.");
    EXPECT_EQ(test::read_text(update_dir() / "VoradoRivaLatest.exe"), "new build \x01\x02");
    const std::string script = test::read_text(update_dir() / "update_velmor.bat");
    EXPECT_EQ(script, core::to_crlf(core::build_replace_script()));
    EXPECT_EQ(script.find('!'), std::string::npos);  // nothing for delayed expansion to mangle

    // Not awaited: the stand-in records once it has run.
    std::string env_lines;
    for (int i = 0; i < 100 && std::count(env_lines.begin(), env_lines.end(), '\n') < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        env_lines = test::read_text(m_temp / "cmd-env.txt");
    }
    EXPECT_EQ(env_lines, "OLD_EXE=" + (program_dir() / "VoradoRiva.exe").string() +
                             "\nNEW_EXE=" + (update_dir() / "VoradoRivaLatest.exe").string() +
                             "\nVR_SELF=" + (update_dir() / "update_velmor.bat").string() +
                             "\nVR_RESULT=" + (update_dir() / "update_result.txt").string() +
                             "\nOLD_PID=" + std::to_string(platform::current_process_id()) + "\n");
    // The next start compares its own version with the one this run installed.
    EXPECT_EQ(test::read_text(update_dir() / "update_pending.txt"), "1.1.0\n");
    EXPECT_EQ(nlohmann::json::parse(test::read_text(m_temp / "cmd-args.jsonl")),
              nlohmann::json({"/d", "/v:off", "/s", "/c", "\"\"%VR_SELF%\"\""}));
    EXPECT_EQ(test::read_text(program_dir() / "VoradoRiva.exe"), "old build");  // the script's job

    // Both downloads follow redirects, with their own limits.
    std::map<std::string, core::HttpRequest> by_file;
    for (const auto& r : m_client->requests())
        by_file[r.url.substr(r.url.rfind('/') + 1)] = r;
    ASSERT_EQ(by_file.size(), 2u);
    const auto& sums = by_file.at("VoradoRiva.exe.sha256");
    EXPECT_TRUE(sums.follow_redirects);
    EXPECT_EQ(sums.connect_timeout, std::chrono::seconds(10));
    EXPECT_EQ(sums.read_timeout, std::chrono::seconds(10));
    const auto& exe = by_file.at("VoradoRiva.exe");
    EXPECT_TRUE(exe.follow_redirects);
    EXPECT_EQ(exe.connect_timeout, std::chrono::seconds(60));
    EXPECT_EQ(exe.read_timeout, std::chrono::seconds(60));
}

TEST_F(UpdateKit, ChecksumFileIsReadByItsFirstWordAndAMismatchWritesNothing)
{
    const std::string content = "new build";
    const std::string hash = platform::sha256_hex(content);
    struct Case {
        std::string sums;
        std::string message;  // empty: success
    };
    std::string upper = hash;
    for (auto& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The first two rows show that a byte order mark, upper-case digits and a file name after the
    // hash do no harm. The third has the form of a hash but another value, so the download is
    // discarded. The fourth has no first word at all and gets a message of its own.
    const Case cases[] = {
        {"\xEF\xBB\xBF" + upper + "   VoradoRiva.exe\r\n", ""},
        {upper + "\n", ""},
        {std::string(64, '0') + "  VoradoRiva.exe\n",
         "Downloaded update failed the integrity check and was discarded."},
        {" \r\n", "Could not fetch update checksum: the checksum file is empty"},
    };
    for (const auto& c : cases) {
        fs::remove_all(update_dir());
        put("VoradoRiva.exe", content);
        put("VoradoRiva.exe.sha256", c.sums);
        auto [ok, message] = core::start_self_update("1.1.0", environment());
        EXPECT_EQ(ok, c.message.empty()) << message;
        if (c.message.empty())
            continue;
        EXPECT_EQ(message, c.message);
        // Not even the folder may exist after a failure, so the checks have to come before
        // anything is written. It is removed at the top of the loop so that a successful row
        // cannot spoil this.
        EXPECT_FALSE(fs::exists(update_dir())) << c.sums;
    }

    // A missing checksum file is a failure of its own.
    fs::remove(s_kit->docroot() / "Portable_Programs" / "VoradoRiva" / "VoradoRiva.exe.sha256");
    auto [ok, message] = core::start_self_update("1.1.0", environment());
    EXPECT_FALSE(ok);
    EXPECT_EQ(message.rfind("Could not fetch update checksum: 404 Client Error: Not Found for url: ", 0), 0u)
        << message;
    // The right checksum is put back before the build is removed, so that only the download of the
    // build can fail.
    put("VoradoRiva.exe.sha256", hash);
    fs::remove(s_kit->docroot() / "Portable_Programs" / "VoradoRiva" / "VoradoRiva.exe");
    std::tie(ok, message) = core::start_self_update("1.1.0", environment());
    EXPECT_EQ(message.rfind("Download failed: 404 Client Error: Not Found for url: ", 0), 0u) << message;
}

TEST_F(UpdateKit, SignedChannelAcceptsOnlyItsOwnSignatureForTheOfferedVersion)
{
    // Only the answer "unavailable" matters here, whatever the arguments are.
    if (core::verify_ed25519("", "", "") == core::SignatureCheck::unavailable)
        GTEST_SKIP() << "this build carries no Ed25519 verifier";
    const std::string docroot = s_kit->docroot().string();
    const std::string key = s_kit->var("KIT_UPDATE_KEY");
    const fs::path other_keys = m_temp / "other";
    // A second real key pair, so that the "other key" row carries a well-made signature which does
    // not belong to the public key set below.
    ASSERT_EQ(publish({"--new-key", other_keys.string()}), 0);

    core::UpdateEnvironment env = environment();
    // Setting the key is what makes a signature necessary: the tests above install unsigned builds
    // without one.
    env.public_key = s_kit->var("KIT_UPDATE_PUBLIC_KEY");
    // The version offered to the client is kept apart from the one published. In "other version" a
    // build signed as 1.2.0 is offered as 1.1.0 and must be refused, so the signature has to cover
    // the version.
    struct Case {
        const char* name;
        std::vector<std::string> publish_args;
        const char* offered;
        bool accepted;
    };
    // All rows publish the same bytes, so a refusal cannot come from the content of the build.
    const std::string exe = build("signed build").string();
    const Case cases[] = {
        {"signed", {"--sign-key", key, docroot, "1.1.0", exe}, "1.1.0", true},
        {"unsigned", {docroot, "1.1.0", exe}, "1.1.0", false},
        {"other key", {"--sign-key", (other_keys / "update_key.pem").string(), docroot, "1.1.0", exe}, "1.1.0", false},
        {"other version", {"--sign-key", key, docroot, "1.2.0", exe}, "1.1.0", false},
        {"other channel", {"--beta", "--sign-key", key, docroot, "1.1.0", exe}, "1.1.0", false},
    };
    for (const auto& c : cases) {
        fs::remove_all(s_kit->docroot() / "Portable_Programs" / "VoradoRiva");
        fs::remove_all(update_dir());
        ASSERT_EQ(publish(c.publish_args), 0) << c.name;
        if (std::string(c.name) == "other channel") {
            // The beta build's files, moved into the stable folder by hand.
            const fs::path folder = s_kit->docroot() / "Portable_Programs" / "VoradoRiva";
            // The checksum file moves along with the build and still matches it. What is left to
            // refuse is a signature made for the beta channel, while the running version 1.0.0
            // uses the stable one.
            for (const char* f : {"VoradoRiva.exe", "VoradoRiva.exe.sha256"})
                fs::rename(folder / "beta" / f, folder / f);
        }
        auto [ok, message] = core::start_self_update(c.offered, env);
        EXPECT_EQ(ok, c.accepted) << c.name << ": " << message;
        if (!c.accepted) {
            EXPECT_EQ(message, "Update signature is not valid; the update was discarded.") << c.name;
            EXPECT_FALSE(fs::exists(update_dir())) << c.name;
        }
    }
}

TEST_F(UpdateKit, DevelopmentRunRefusesWithoutAsking)
{
    put("VoradoRiva.exe", "x");
    // Each row breaks one condition: not packaged, no extension, and a name that contains ".exe"
    // but does not end in it.
    for (auto [packaged, path] :
         {std::pair{false, std::string("VoradoRiva.exe")}, std::pair{true, std::string("VoradoRiva")},
          std::pair{true, std::string("VoradoRiva.exe.bak")}}) {
        core::UpdateEnvironment env = environment();
        env.packaged = packaged;
        env.executable_path = (program_dir() / path).string();
        auto [ok, message] = core::start_self_update("1.1.0", env);
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, "Self-update is disabled in development mode.");
    }
    // The refusal has to come before any network traffic; the message alone would not show that.
    EXPECT_TRUE(m_client->requests().empty());
    EXPECT_FALSE(fs::exists(update_dir()));
}
