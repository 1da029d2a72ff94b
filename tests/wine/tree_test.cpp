#include "platform/file_security.h"
#include "platform/files.h"
#include "support_env.h"
#include "wine_support.h"

#include <gtest/gtest.h>

#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <vector>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

// A directory junction, as a standard user may make one: the mount-point
// reparse data written on an empty folder.
bool make_junction(const fs::path& link, const fs::path& target)
{
    if (!::CreateDirectoryW(link.wstring().c_str(), nullptr))
        return false;
    HANDLE h = ::CreateFileW(link.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::size_t names = (substitute.size() + 1 + 1) * sizeof(wchar_t);
    std::vector<BYTE> buffer(16 + names, 0);
    auto put16 = [&](std::size_t at, std::size_t v) {
        buffer[at] = static_cast<BYTE>(v & 0xFF);
        buffer[at + 1] = static_cast<BYTE>(v >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof tag);
    put16(4, 8 + names);                                   // reparse data length
    put16(8, 0);                                           // substitute name offset
    put16(10, substitute.size() * sizeof(wchar_t));        // substitute name length
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));  // print name offset
    put16(14, 0);                                          // print name length
    std::memcpy(buffer.data() + 16, substitute.c_str(), substitute.size() * sizeof(wchar_t));
    DWORD returned = 0;
    const bool ok = ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
    ::CloseHandle(h);
    return ok;
}

bool is_reparse_point(const fs::path& p)
{
    const DWORD a = ::GetFileAttributesW(p.wstring().c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A link of either kind that Windows reports as a reparse point; false when
// this system makes neither.
bool make_folder_link(const fs::path& link, const fs::path& target)
{
    if (::CreateSymbolicLinkW(link.wstring().c_str(), fs::absolute(target).wstring().c_str(),
                              SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        is_reparse_point(link))
        return true;
    ::RemoveDirectoryW(link.wstring().c_str());
    return make_junction(link, target) && is_reparse_point(link);
}

constexpr const char* kNoLinks = "this Wine makes neither a directory symbolic link nor a junction that it reports "
                                 "as a reparse point";

struct Linked : ::testing::Test {
    test::TempDir dir;
    fs::path tree = (dir.path() / "tree").make_preferred();
    fs::path outside = (dir.path() / "outside").make_preferred();
    void SetUp() override
    {
        fs::create_directories(tree / "sub");
        fs::create_directories(outside);
        test::write_text(outside / "precious.txt", "keep");
        test::write_text(tree / "sub" / "file.txt", "x");
    }
};

}  // namespace

TEST_F(Linked, TreeRemovalDeletesAJunctionItselfAndNeverEntersIt)
{
    if (!make_folder_link(tree / "sub" / "logs", outside) || !make_folder_link(dir.path() / "top", outside))
        GTEST_SKIP() << kNoLinks;
    ASSERT_TRUE(fs::exists(tree / "sub" / "logs" / "precious.txt")) << "the link leads to the folder";
    for (const fs::path& p : {tree, dir.path() / "top"}) {
        auto done = platform::remove_tree(test::utf8_of(p));
        EXPECT_TRUE(done) << done.error_message();
        EXPECT_EQ(::GetFileAttributesW(p.wstring().c_str()), INVALID_FILE_ATTRIBUTES) << p;
    }
    EXPECT_EQ(test::read_text(outside / "precious.txt"), "keep");
}

TEST_F(Linked, TakeOverMakesAdministratorsTheOwnerAndRemovesLinksInside)
{
    if (!test::descriptors_are_kept())
        GTEST_SKIP() << "this Wine derives descriptors from the file mode instead of keeping an owner; Windows "
                        "proves the take-over";
    // Owned by the Users group, as a folder a standard user made first.
    BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof users;
    ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size));
    ASSERT_EQ(::SetNamedSecurityInfoW(tree.wstring().data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, users, nullptr,
                                      nullptr, nullptr),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::directory_owner_state(test::utf8_of(tree)), platform::OwnerState::Foreign);
    const bool linked = make_folder_link(tree / "logs", outside);

    auto done = platform::take_over_directory(test::utf8_of(tree));
    ASSERT_TRUE(done) << done.error_message();
    EXPECT_EQ(platform::directory_owner_state(test::utf8_of(tree)), platform::OwnerState::Trusted);
    EXPECT_EQ(platform::security_text(test::utf8_of(tree)).rfind("O:BA", 0), 0u);
    EXPECT_TRUE(fs::exists(tree / "sub" / "file.txt"));
    if (linked) {
        EXPECT_EQ(::GetFileAttributesW((tree / "logs").wstring().c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_EQ(test::read_text(outside / "precious.txt"), "keep");
}

// A junction in the data folder's own place is not followed to its target.
TEST_F(Linked, AJunctionInTheFoldersPlaceIsForeignAndReplaced)
{
    const fs::path place = dir.path() / "VoradoRiva";
    if (!make_folder_link(place, outside))
        GTEST_SKIP() << kNoLinks;
    EXPECT_EQ(platform::directory_owner_state(test::utf8_of(place)), platform::OwnerState::Foreign);
    EXPECT_FALSE(platform::has_protected_security(test::utf8_of(place)));
    auto done = platform::take_over_directory(test::utf8_of(place));
    ASSERT_TRUE(done) << done.error_message();
    EXPECT_FALSE(is_reparse_point(place));
    EXPECT_FALSE(fs::exists(place / "precious.txt"));
    EXPECT_EQ(test::read_text(outside / "precious.txt"), "keep");
}

// What an elevated start reads before it trusts the data folder.
TEST(FolderOwner, OnlyAPlainFolderOfOursIsTrusted)
{
    test::TempDir dir;
    const fs::path ours = (dir.path() / "ours").make_preferred();
    const fs::path file = (dir.path() / "file").make_preferred();
    fs::create_directories(ours);
    test::write_text(file, "x");
    const struct {
        fs::path path;
        platform::OwnerState state;
    } cases[] = {
        {ours, platform::OwnerState::Trusted},
        {file, platform::OwnerState::Foreign},
        {dir.path() / "missing", platform::OwnerState::Missing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::directory_owner_state(test::utf8_of(c.path)), c.state)
            << c.path << " " << platform::security_text(test::utf8_of(c.path));
}

// The walk itself, where Wine cannot show the owner: a file in the folder's
// place gives way to a folder, and a folder's files stay through the reset.
TEST(FolderTakeOver, AFileInThePlaceIsReplacedAndAFoldersFilesStay)
{
    test::TempDir dir;
    const fs::path place = (dir.path() / "VoradoRiva").make_preferred();
    const fs::path tree = (dir.path() / "tree").make_preferred();
    test::write_text(place, "not a folder");
    fs::create_directories(tree / "logs");
    test::write_text(tree / "logs" / "app.log", "kept");
    for (const fs::path& p : {place, tree}) {
        auto done = platform::take_over_directory(test::utf8_of(p));
        EXPECT_TRUE(done) << p << ": " << done.error_message();
        EXPECT_EQ(platform::directory_owner_state(test::utf8_of(p)), platform::OwnerState::Trusted) << p;
    }
    EXPECT_EQ(test::read_text(tree / "logs" / "app.log"), "kept");
}
