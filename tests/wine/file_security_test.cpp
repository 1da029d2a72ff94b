#include "core/file_io.h"
#include "platform/file_security.h"
#include "support_env.h"
#include "wine_support.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

using namespace voradoriva;

namespace {

// Wine stores descriptors but does not enforce them, so these tests prove what
// is written and read back; enforcement is Windows' part.
bool set_sddl(const std::string& path, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    DWORD rc = ::SetNamedSecurityInfoW(test::path_of(path).wstring().data(), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, dacl, nullptr);
    ::LocalFree(sd);
    return rc == ERROR_SUCCESS;
}

}  // namespace

TEST(Win32FileSecurity, AdminOnlyFolderCarriesItsDescriptorAndOthersDoNot)
{
    test::TempDir dir;
    const std::string ours = test::utf8_of(dir / "ours");
    const std::string plain = test::utf8_of(dir / "plain");
    const std::string users_write = test::utf8_of(dir / "users-write");
    std::string error;
    ASSERT_TRUE(platform::create_admin_only_directory(ours, &error)) << error;
    EXPECT_EQ(platform::security_text(ours), "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    EXPECT_FALSE(platform::create_admin_only_directory(ours)) << "an existing folder is never adopted";

    ASSERT_TRUE(::CreateDirectoryW(test::path_of(plain).wstring().c_str(), nullptr));
    ASSERT_TRUE(platform::create_admin_only_directory(users_write));
    ASSERT_TRUE(set_sddl(users_write, L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)"));

    const struct {
        const std::string& path;
        bool admin_only;
    } cases[] = {{ours, true}, {plain, false}, {users_write, false}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::has_admin_only_security(c.path), c.admin_only) << c.path << " " << platform::security_text(c.path);
}

TEST(Win32FileSecurity, AtomicWriteKeepsTheReplacedFilesAccessList)
{
    test::TempDir dir;
    const std::string file = test::utf8_of(dir / "velmor_config.json");
    test::write_text(dir / "velmor_config.json", "old");
    const wchar_t* granted = L"D:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)";
    ASSERT_TRUE(set_sddl(file, granted));
    const std::string before = platform::security_text(file);
    ASSERT_NE(before.find("(A;;0x1301bf;;;BU)"), std::string::npos) << before;

    ASSERT_FALSE(core::write_file_atomic(file, "new"));
    EXPECT_EQ(test::read_text(dir / "velmor_config.json"), "new");
    EXPECT_EQ(platform::security_text(file), before);
}
