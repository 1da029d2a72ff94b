#include "core/paths.h"
#include "platform/file_security.h"
#include "platform/files.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

// A folder outside the tree that links inside it point at: it must survive.
struct LinkedTree : ::testing::Test {
    test::TempDir dir;
    fs::path tree = dir / "tree";
    fs::path outside = dir / "outside";

    // False where this system cannot make a folder link.
    bool link_folder(const fs::path& link)
    {
        std::error_code ec;
        fs::create_directory_symlink(outside, link, ec);
        return !ec;
    }
    void SetUp() override
    {
        fs::create_directories(tree / "sub" / "deeper");
        fs::create_directories(outside / "keep");
        test::write_text(outside / "precious.txt", "keep");
        test::write_text(tree / "sub" / "deeper" / "file.txt", "x");
        test::write_text(tree / "top.txt", "x");
        fs::permissions(tree / "top.txt", fs::perms::owner_read, fs::perm_options::replace);
    }
    void expect_outside_untouched()
    {
        EXPECT_EQ(test::read_text(outside / "precious.txt"), "keep");
        EXPECT_TRUE(fs::is_directory(outside / "keep"));
    }
};

constexpr const char* kNoLinks =
    "this Wine cannot make a folder link (CreateSymbolicLinkW); the junction case in the Wine tests stands in";

}  // namespace

TEST_F(LinkedTree, RemovesTheTreeAndOnlyTheLinksInIt)
{
    if (!link_folder(tree / "sub" / "link") || !link_folder(tree / "link"))
        GTEST_SKIP() << kNoLinks;
    auto done = platform::remove_tree(core::to_utf8(tree));
    EXPECT_TRUE(done) << done.error_message();
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    expect_outside_untouched();
    // Missing is no error, nor is a path given with a trailing separator.
    done = platform::remove_tree(core::to_utf8(tree));
    EXPECT_TRUE(done) << done.error_message();
}

TEST_F(LinkedTree, ALinkInTheTreesOwnPlaceIsRemovedItself)
{
    const fs::path link = dir / "link";
    if (!link_folder(link))
        GTEST_SKIP() << kNoLinks;
    auto done = platform::remove_tree(core::to_utf8(link) + "/");
    EXPECT_TRUE(done) << done.error_message();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    expect_outside_untouched();
}

// The folders that an elevated run trusts are made anew through the same
// removal, so a link there is never followed either.
TEST_F(LinkedTree, ProtectedFolderReplacesALinkWithoutEnteringIt)
{
    const fs::path link = dir / "protected";
    if (!link_folder(link))
        GTEST_SKIP() << kNoLinks;
    auto done = platform::create_protected_directory(core::to_utf8(link));
    ASSERT_TRUE(done) << done.error_message();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(link)));
    expect_outside_untouched();
}
