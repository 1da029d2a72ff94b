#include "../file_security.h"
#include "../files.h"
#include "win32_util.h"

#include <aclapi.h>
#include <algorithm>
#include <sddl.h>

namespace voradoriva::platform {

namespace {

// Any right that changes a file, a folder's entries or the access list.
constexpr DWORD kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                  FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Matches the Administrators group and the SYSTEM account themselves. The personal account of an
// administrator does not match, nor does a null SID.
bool is_admin_or_system(PSID sid)
{
    return sid && (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(sid, WinLocalSystemSid));
}

// Frees a descriptor the system allocated, on every return path. LocalFree accepts null, so a
// failed call needs no special case.
struct LocalSecurity {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ~LocalSecurity() { ::LocalFree(sd); }
};

}  // namespace

// Asks the token of the current process. If the token cannot be opened or queried, the answer is
// false.
bool is_elevated()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    bool elevated = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                    elevation.TokenIsElevated != 0;
    ::CloseHandle(token);
    return elevated;
}

namespace {

// True for a descriptor whose owner is Administrators or SYSTEM, whose list is
// protected and grants changing rights to no one else.
bool is_protected_descriptor(PSECURITY_DESCRIPTOR sd)
{
    // The owner and the list point into the descriptor, so they are valid only as long as it is
    // and are not freed here.
    PSID owner = nullptr;
    BOOL owner_defaulted = FALSE, present = FALSE, dacl_defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // The order matters: each query fills what the test after it reads. A missing or null access
    // list grants everyone full access, so it is refused. SE_DACL_PROTECTED means that entries of
    // the parent folder are not inherited.
    if (!sd || !::GetSecurityDescriptorOwner(sd, &owner, &owner_defaulted) || !is_admin_or_system(owner) ||
        !::GetSecurityDescriptorDacl(sd, &present, &dacl, &dacl_defaulted) || !present || !dacl ||
        !::GetSecurityDescriptorControl(sd, &control, &revision) || !(control & SE_DACL_PROTECTED))
        return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            return false;
        auto* header = static_cast<ACE_HEADER*>(ace);
        // A deny entry only takes rights away, so it cannot break the rule.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        // Other kinds of entry may be laid out differently and would be misread by the cast below,
        // so one of them is enough to refuse the descriptor.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // The SID is stored inside the entry, starting at SidStart. The users' mask 0x1200a9
        // shares no bit with kChangingRights, so read and execute for users passes.
        if ((allowed->Mask & kChangingRights) && !is_admin_or_system(&allowed->SidStart))
            return false;
    }
    return true;
}

}  // namespace

bool has_protected_security(const std::string& path)
{
    // The descriptor would be the link target's; the link itself is no folder of ours.
    const DWORD attributes = ::GetFileAttributesW(win32::to_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    LocalSecurity security;
    if (::GetNamedSecurityInfoW(win32::to_wide(path).c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                nullptr, &security.sd) != ERROR_SUCCESS)
        return false;
    return is_protected_descriptor(security.sd);
}

// Judges a descriptor given as SDDL text, without touching a file. Text that does not parse gives
// false.
bool is_protected_security_text(const std::string& text)
{
    LocalSecurity security;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(win32::to_wide(text).c_str(), SDDL_REVISION_1,
                                                                &security.sd, nullptr))
        return false;
    return is_protected_descriptor(security.sd);
}

// Returns owner and access list in the form is_protected_security_text takes, or an empty string
// on failure.
std::string security_text(const std::string& path)
{
    LocalSecurity security;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetNamedSecurityInfoW(win32::to_wide(path).c_str(), SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr,
                                &security.sd) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(security.sd, SDDL_REVISION_1, what, &text, nullptr))
        return {};
    std::string result = win32::to_utf8(text);
    ::LocalFree(text);
    return result;
}

std::error_code replace_file(const std::string& source, const std::string& target)
{
    const std::wstring from = win32::to_wide(source);
    const std::wstring to = win32::to_wide(target);
    // ReplaceFileW keeps the replaced file's security descriptor and other
    // attributes; it needs an existing target, so a first write moves.
    BOOL done = ::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES
                    ? ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                     nullptr)
                    : ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (done)
        return {};
    // Denied access and a target in use become one portable error that callers can test for; other
    // codes stay as Windows gave them.
    switch (DWORD code = ::GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED: return std::make_error_code(std::errc::permission_denied);
    default: return std::error_code(static_cast<int>(code), std::system_category());
    }
}

// m_handle is set only when the mutex was obtained, and the destructor relies on that. "Global\"
// names are shared by all sessions of the machine, "Local\" names only within one session.
NamedLock::NamedLock(const std::string& name, bool machine_wide)
{
    // A lock another user holds forever must not stall the start: after a
    // minute the caller goes on, and its own staging folder keeps it safe.
    const std::wstring full = win32::to_wide((machine_wide ? "Global\\" : "Local\\") + name);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, full.c_str());
    if (!mutex)
        return;
    DWORD wait = ::WaitForSingleObject(mutex, 60000);
    // WAIT_ABANDONED means that the last holder ended without releasing the mutex; this thread
    // owns it all the same.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
        m_handle = mutex;
    else
        ::CloseHandle(mutex);
}

NamedLock::~NamedLock()
{
    // Windows lets only the owning thread release a mutex, so the object must be destroyed on the
    // thread that constructed it.
    if (m_handle) {
        ::ReleaseMutex(static_cast<HANDLE>(m_handle));
        ::CloseHandle(static_cast<HANDLE>(m_handle));
    }
}

}  // namespace voradoriva::platform

namespace voradoriva::platform {
namespace {

using win32::close_handle;
using win32::to_utf8;
using win32::to_wide;

// Owner Administrators; a protected list: administrators and SYSTEM full
// control, users read and execute (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE).
// Folders pass the entries on to everything created inside (OICI).
constexpr const wchar_t* kDirectorySddl = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// The same rights without OICI, since a file has nothing inside to pass entries on to.
constexpr const wchar_t* kFileSddl = L"O:BAD:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

core::Error fail(const std::string& path, DWORD code)
{
    std::string message = path + ": " + win32::error_message(code);
    if (code == ERROR_INVALID_OWNER || code == ERROR_ACCESS_DENIED)
        message += " (administrator rights are needed)";
    return core::Error{message, static_cast<int>(code)};
}

// Holds the binary form of an SDDL text. It cannot be copied, as two owners would free the same
// block.
struct Descriptor {
    PSECURITY_DESCRIPTOR sd = nullptr;
    explicit Descriptor(const wchar_t* sddl)
    {
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
            sd = nullptr;
    }
    ~Descriptor() { ::LocalFree(sd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Removes what is at `path` and creates it anew through `create`, with the
// descriptor given from the start, so no moment exists without it.
template <typename Create>
core::Expected<void> create_anew(const std::string& path, const wchar_t* sddl, Create create)
{
    const std::wstring wpath = to_wide(path);
    if (auto removed = remove_tree(path); !removed)
        return removed;
    Descriptor descriptor(sddl);
    if (!descriptor.sd)
        return fail(path, ::GetLastError());
    SECURITY_ATTRIBUTES sa{sizeof sa, descriptor.sd, FALSE};
    DWORD code = create(wpath, sa);
    if (code != ERROR_SUCCESS)
        return fail(path, code);
    return {};
}

}  // namespace

core::Expected<void> create_protected_directory(const std::string& path)
{
    return create_anew(path, kDirectorySddl, [](const std::wstring& wpath, SECURITY_ATTRIBUTES& sa) {
        // Fails when the name was taken again since the removal.
        return ::CreateDirectoryW(wpath.c_str(), &sa) ? DWORD(ERROR_SUCCESS) : ::GetLastError();
    });
}

core::Expected<void> write_protected_file(const std::string& path, const std::string& bytes)
{
    return create_anew(path, kFileSddl, [&bytes](const std::wstring& wpath, SECURITY_ATTRIBUTES& sa) {
        HANDLE file = ::CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, &sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return ::GetLastError();
        DWORD code = ERROR_SUCCESS;
        for (std::size_t done = 0; done < bytes.size() && code == ERROR_SUCCESS;) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            DWORD written = 0;
            if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
                code = ::GetLastError();
            done += written;
        }
        close_handle(file);
        return code;
    });
}

}  // namespace voradoriva::platform
