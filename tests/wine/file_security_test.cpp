/*
 * Checks which security descriptors the platform code accepts as closed to everyone but the system
 * and administrators. The first test judges descriptor text alone and needs no disk. The other two
 * write real files and folders and read their descriptors back, so they skip where descriptors are
 * not kept. Both build access lists through a local helper that calls the Windows API directly, so
 * the code under test does not prepare its own input.
 */
#include "core/file_io.h"
#include "platform/file_security.h"
#include "support_env.h"
#include "wine_support.h"

#include <gtest/gtest.h>

using namespace voradoriva;

namespace {

// Sets only the access list: an owner in the text is parsed but not applied, since no owner flag
// is passed. The text must hold a D: part, because a null list would grant everyone full access.
// Unparsable text or a refused change gives false.
bool set_sddl(const std::string& path, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    // dacl points into the memory of sd, so sd may be freed only after this call. The PROTECTED
    // flag keeps the parent's entries from being merged in.
    DWORD rc = ::SetNamedSecurityInfoW(test::path_of(path).wstring().data(), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, dacl, nullptr);
    ::LocalFree(sd);
    return rc == ERROR_SUCCESS;
}

constexpr const char* kSkipReason =
    "this Wine derives descriptors from the file mode instead of keeping them; Windows proves this";

}  // namespace

// The rule an elevated run uses to trust a folder, on descriptors of every kind.
TEST(Win32FileSecurity, OnlyDescriptorsThatNoOneElseCanChangeCountAsProtected)
{
    // The masks decide the rows for users: 0x1200a9 is read and execute, while 0x1301bf adds
    // 0x10116, which holds delete, write and append.
    const struct {
        const char* sddl;
        bool is_protected;
    } cases[] = {
        {"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true},
        {"O:SYD:P(A;;FA;;;SY)(A;;0x1200a9;;;WD)", true},
        {"O:BAD:P(D;;FA;;;BU)(A;;FA;;;BA)", true},                                   // a deny entry takes nothing
        {"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", false},  // users may modify
        {"O:BAD:AI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},                         // inherits from the parent
        {"O:BUD:P(A;;FA;;;SY)(A;;FA;;;BA)", false},                                  // owned by users
        {"O:BAD:P(A;;FA;;;SY)(A;;0x100000;;;WD)(A;;0x40000;;;AU)", false},           // WRITE_DAC for users
        {"O:BAD:P(A;;GA;;;WD)", false},
        {"O:BA", false},  // no list: everyone
        {"", false},
        {"not a descriptor", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::is_protected_security_text(c.sddl), c.is_protected) << c.sddl;
}

TEST(Win32FileSecurity, ProtectedFolderAndFileCarryTheirDescriptorAndOthersDoNot)
{
    if (!test::descriptors_are_kept())
        GTEST_SKIP() << kSkipReason;
    test::TempDir dir;
    const std::string ours = test::utf8_of(dir / "ours");
    const std::string file = test::utf8_of(dir / "ours" / "run.bat");
    const std::string plain = test::utf8_of(dir / "plain");
    auto done = platform::create_protected_directory(ours);
    ASSERT_TRUE(done) << done.error_message();
    done = platform::write_protected_file(file, "@echo off\r\n");
    ASSERT_TRUE(done) << done.error_message();
    ASSERT_TRUE(::CreateDirectoryW(test::path_of(plain).wstring().c_str(), nullptr));
    for (const auto& [path, is_protected] : {std::pair{ours, true}, {file, true}, {plain, false}})
        EXPECT_EQ(platform::has_protected_security(path), is_protected) << path << " " << platform::security_text(path);
    // rfind with position 0 can match only at the start, so this is a prefix test for owner and
    // protected list.
    EXPECT_EQ(platform::security_text(ours).rfind("O:BAD:P", 0), 0u) << platform::security_text(ours);

    // The owner stays as it was, so the users' modify entry alone has to turn the verdict.
    ASSERT_TRUE(set_sddl(ours, L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)"));
    EXPECT_FALSE(platform::has_protected_security(ours)) << platform::security_text(ours);
}

TEST(Win32FileSecurity, AtomicWriteKeepsTheReplacedFilesAccessList)
{
    if (!test::descriptors_are_kept())
        GTEST_SKIP() << kSkipReason;
    test::TempDir dir;
    const std::string file = test::utf8_of(dir / "velmor_config.json");
    test::write_text(dir / "velmor_config.json", "old");
    const wchar_t* granted = L"D:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)";
    ASSERT_TRUE(set_sddl(file, granted));
    const std::string before = platform::security_text(file);
    // Proves the users' entry really landed; otherwise the final comparison could pass on a
    // default list.
    ASSERT_NE(before.find("(A;;0x1301bf;;;BU)"), std::string::npos) << before;

    // The result is false on success, as with an error code.
    ASSERT_FALSE(core::write_file_atomic(file, "new"));
    EXPECT_EQ(test::read_text(dir / "velmor_config.json"), "new");
    EXPECT_EQ(platform::security_text(file), before);
}
