// The listing reader and the downloader against the kit's real Apache, with
// listings labelled UTF-8 and left unlabelled (Apache then says ISO-8859-1).

#include "core/downloads.h"
#include "core/listing.h"
#include "net/curl_http.h"
#include "support_env.h"
#include "support_fakes.h"
#include "support_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <thread>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

struct File {
    const char* name;
    std::string content;
};

// The same seed gives the same bytes on every platform, as the standard fixes the output of
// mt19937. The cast keeps the low eight bits, so zero bytes and line breaks occur too and a text
// conversion on the way would show.
std::string random_bytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

const std::vector<File>& tree_files()
{
    // Built once and then shared: build_tree() uploads these contents and the download test
    // compares against them. The names cover characters that need escaping in HTML or in a URL,
    // and big.iso has 17 bytes beyond 3 MiB so that it ends off any round block size.
    static const std::vector<File> files = {
        {"A & B.txt", "ampersand\n"},
        {"Ünïcode.msi", random_bytes(3000, 1)},
        {"quo\"te.txt", "quote\n"},
        {"lt<gt>.txt", "angles\n"},
        {"100% sure#1?.txt", "escapes\n"},
        {".7z", "dot\n"},
        {"VoradoRiva.exe", "MZ\n"},
        {"VoradoRiva.exe.sha256", "00 VoradoRiva.exe\n"},
        {"version.txt", "9.9.9\n"},
        {"setup.exe", random_bytes(5000, 2)},
        {"big.iso", random_bytes(3 * 1024 * 1024 + 17, 3)},
    };
    return files;
}

void build_tree(const test::kit::Kit& kit)
{
    for (const auto& f : tree_files())
        test::kit::put_file(kit, std::string("t/") + f.name, f.content);
    // Folders named api in either case are to be hidden, while a folder that merely bears the
    // program's name stays visible. Having both t/api and t/API takes a case-sensitive file
    // system.
    for (const char* dir : {"t/Tools", "t/Tools A", "t/api", "t/API", "t/Tools/API", "t/Tools/VoradoRiva.exe"})
        test::kit::put_folder(kit, dir);
    // Differs from version.txt in case only, to show that the reader hides it regardless of case.
    test::kit::put_file(kit, "t/Tools/Version.TXT", "1\n");
    test::kit::put_file(kit, "t/Tools/tool.zip", "zip\n");
    test::kit::put_file(kit, "t/locked.bin", "secret\n");
    // Apache still lists the file but cannot open it, which gives the 403 that
    // RefusedDownloadCreatesNoFile needs.
    fs::permissions(kit.docroot() / "t" / "locked.bin", fs::perms::none);
}

class ListingKit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* charset : {"utf8", "none"}) {
            // The instance is stored before it is started, so one that fails stays at the end of
            // the list, where SetUp() finds its reason.
            auto& kit = *s_kits.emplace_back(std::make_unique<test::kit::Instance>());
            if (!kit.start({"--charset", charset}))
                return;
            build_tree(*kit);
        }
        // One CA per run: each kit gets its own client.
        for (const auto& kit : s_kits)
            s_clients.push_back(std::make_unique<net::CurlHttpClient>((*kit)->ca_file()));
    }

    static void TearDownTestSuite()
    {
        // The global pointer is cleared before the clients it may point to are destroyed.
        core::set_http_client(nullptr);
        s_clients.clear();
        s_kits.clear();
    }

    void SetUp() override
    {
        // Starting stops at the first failure, so the last kit speaks for all: if it runs, those
        // before it were started too.
        const test::kit::Instance& last = *s_kits.back();
        if (!last.skip_reason().empty())
            GTEST_SKIP() << last.skip_reason();
        ASSERT_TRUE(last.running()) << last.error();
    }

    // Makes kit i the server the functions talk to.
    const test::kit::Kit& use(std::size_t i)
    {
        // The client stays registered until another call replaces it, so a test that switches kits
        // has to call this again.
        core::set_http_client(s_clients.at(i).get());
        return **s_kits.at(i);
    }

    static inline std::vector<std::unique_ptr<test::kit::Instance>> s_kits;
    static inline std::vector<std::unique_ptr<net::CurlHttpClient>> s_clients;
};

TEST_F(ListingKit, RecordsInOrderUnderBothLabels)
{
    struct Expected {
        const char* name;
        const char* href;
        bool is_dir;
    };
    // Folders come first, then files without regard to case, with the non-ASCII name last. The
    // href is the escaped form with lower-case hex digits: in "100% sure#1?.txt" the percent sign
    // becomes %25, the space %20, # %23 and ? %3f. Both api folders, version.txt and the .sha256
    // file are absent because the reader hides them.
    const std::vector<Expected> expected = {
        {"Tools", "Tools/", true},
        {"Tools A", "Tools%20A/", true},
        {".7z", ".7z", false},
        {"100% sure#1?.txt", "100%25%20sure%231%3f.txt", false},
        {"A & B.txt", "A%20&%20B.txt", false},
        {"big.iso", "big.iso", false},
        {"locked.bin", "locked.bin", false},
        {"lt<gt>.txt", "lt%3cgt%3e.txt", false},
        {"quo\"te.txt", "quo%22te.txt", false},
        {"setup.exe", "setup.exe", false},
        {"VoradoRiva.exe", "VoradoRiva.exe", false},
        {"Ünïcode.msi", "%c3%9cn%c3%afcode.msi", false},
    };
    const std::regex date(R"(\d{4}-\d\d-\d\d \d\d:\d\d)");
    for (std::size_t k = 0; k < s_kits.size(); ++k) {
        const auto& kit = use(k);
        auto result = core::fetch_listing(kit.base_url() + "t/");
        ASSERT_TRUE(result.has_value()) << result.error_message();
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(result->size(), expected.size()) << "kit " << k;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& e = (*result)[i];
            EXPECT_EQ(e.name, expected[i].name) << "kit " << k;
            EXPECT_EQ(e.href, expected[i].href) << "kit " << k;
            EXPECT_EQ(e.is_dir, expected[i].is_dir) << e.name;
            EXPECT_TRUE(std::regex_match(e.modified, date)) << e.name << ": " << e.modified;
            // Compares two truth values: a folder must show "-" as its size, and a file must not.
            EXPECT_EQ(e.size == "-", e.is_dir) << e.name << ": " << e.size;
        }

        auto tools = core::fetch_listing(kit.base_url() + "t/Tools/");
        ASSERT_TRUE(tools.has_value()) << tools.error_message();
        // Of the four entries created in Tools, API and Version.TXT are hidden.
        ASSERT_EQ(tools->size(), 2u);
        EXPECT_EQ((*tools)[0].name, "VoradoRiva.exe");
        EXPECT_TRUE((*tools)[0].is_dir);
        EXPECT_EQ((*tools)[1].name, "tool.zip");

        auto root = core::fetch_listing(kit.base_url());
        ASSERT_TRUE(root.has_value()) << root.error_message();
        for (const auto& e : *root)
            EXPECT_NE(core::lower_name(e.name), "api");
    }
}

TEST_F(ListingKit, FailuresCarryTheHttpDescription)
{
    const auto& kit = use(0);
    auto missing = core::fetch_listing(kit.base_url() + "t/missing/");
    EXPECT_FALSE(missing.has_value());
    EXPECT_NE(missing.error_message().find("404"), std::string::npos) << missing.error_message();

    // A server whose certificate the client does not trust.
    core::set_http_client(s_clients.at(1).get());
    auto untrusted = core::fetch_listing(kit.base_url() + "t/");
    EXPECT_FALSE(untrusted.has_value());
    EXPECT_FALSE(untrusted.error_message().empty());
}

TEST_F(ListingKit, DownloadsEveryListedFileByItsTarget)
{
    for (std::size_t k = 0; k < s_kits.size(); ++k) {
        const auto& kit = use(k);
        test::TempDir dest;
        const std::string folder = kit.base_url() + "t/";
        auto listing = core::fetch_listing(folder);
        ASSERT_TRUE(listing.has_value()) << listing.error_message();
        for (const auto& f : tree_files()) {
            // Looked up by name but fetched by href: put into a URL unescaped, the # in a name
            // would start a fragment and cut the path short.
            auto it = std::find_if(listing->begin(), listing->end(),
                                   [&](const core::ListingEntry& e) { return e.name == f.name; });
            if (it == listing->end())
                continue;  // hidden by the reader
            // Going through u8string marks the bytes as UTF-8, so the path does not depend on the
            // platform's narrow encoding.
            const fs::path target = dest.path() / fs::path(std::u8string(it->name.begin(), it->name.end()));
            auto result = core::download_file(folder + it->href, target.string());
            ASSERT_TRUE(result.has_value()) << f.name << ": " << result.error_message();
            EXPECT_EQ(test::read_text(target), f.content) << f.name;
        }
    }
}

TEST_F(ListingKit, RefusedDownloadCreatesNoFile)
{
    const auto& kit = use(0);
    test::TempDir dest;
    const auto target = dest.path() / "locked.bin";
    auto result = core::download_file(kit.base_url() + "t/locked.bin", target.string());
    EXPECT_FALSE(result.has_value());
    EXPECT_NE(result.error_message().find("403"), std::string::npos) << result.error_message();
    // The refusal must be noticed before the target is opened, or an empty file or the error page
    // would be left under the real name.
    EXPECT_FALSE(fs::exists(target));

    auto missing = core::download_file(kit.base_url() + "t/nothing.bin", (dest.path() / "nothing.bin").string());
    EXPECT_NE(missing.error_message().find("404"), std::string::npos) << missing.error_message();
    EXPECT_FALSE(fs::exists(dest.path() / "nothing.bin"));
}

// The server goes away in the middle of a transfer: the part that arrived stays.
TEST_F(ListingKit, InterruptedDownloadLeavesThePartialFile)
{
    // A kit of its own, because it is stopped halfway and the shared ones must survive for the
    // other tests.
    test::kit::Instance kit;
    ASSERT_TRUE(kit.start()) << kit.error();
    const std::size_t size = 64u * 1024 * 1024;
    test::kit::put_file(*kit, "large.bin", random_bytes(size, 4));

    net::CurlHttpClient real(kit->ca_file());
    test::HoldingClient holding(real);
    core::set_http_client(&holding);
    // Set before the worker starts, so that the request cannot slip past the hold.
    holding.hold("large.bin");
    test::TempDir dest;
    const auto target = dest.path() / "large.bin";
    core::Expected<void> result;
    // The download blocks, so it runs on a second thread while this one stops the server. It
    // writes to result by reference, which may be read only after the join.
    std::thread worker([&] { result = core::download_file(kit->base_url() + "large.bin", target.string()); });
    ASSERT_TRUE(holding.wait_until_held(std::chrono::seconds(30)));
    // The server is stopped while the transfer is held; releasing first could let the download
    // finish.
    kit.stop();
    holding.release();
    worker.join();
    // Both clients are locals of this test, so the global pointer must not outlive them.
    core::set_http_client(nullptr);

    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(result.error_message().empty());
    ASSERT_TRUE(fs::exists(target));
    // Some bytes arrived, but fewer than the full 67108864, so the file is neither removed nor
    // complete.
    EXPECT_GT(fs::file_size(target), 0u);
    EXPECT_LT(fs::file_size(target), size);
}

}  // namespace
