#include "../file_security.h"
#include "win32_util.h"

#include <aclapi.h>
#include <sddl.h>

namespace voradoriva::platform {

namespace {

// Owner Administrators; SYSTEM and Administrators full control, Users read and
// execute; protected (P), so nothing is inherited from the parent; the entries
// are inherited by everything created inside (OICI).
const wchar_t kAdminOnlySddl[] = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Any right that changes a file, a folder's entries or the access list.
constexpr DWORD kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                  FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                  GENERIC_ALL;

bool is_admin_or_system(PSID sid)
{
    return sid && (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(sid, WinLocalSystemSid));
}

struct LocalSecurity {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ~LocalSecurity() { ::LocalFree(sd); }
};

}  // namespace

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

bool create_admin_only_directory(const std::string& path, std::string* error)
{
    LocalSecurity security;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlySddl, SDDL_REVISION_1, &security.sd,
                                                                nullptr)) {
        if (error)
            *error = win32::error_message(::GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.sd, FALSE};
    if (!::CreateDirectoryW(win32::to_wide(path).c_str(), &attributes)) {
        if (error)
            *error = win32::error_message(::GetLastError());
        return false;
    }
    return true;
}

bool has_admin_only_security(const std::string& path)
{
    LocalSecurity security;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    if (::GetNamedSecurityInfoW(win32::to_wide(path).c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                nullptr, &security.sd) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!is_admin_or_system(owner) || !dacl ||
        !::GetSecurityDescriptorControl(security.sd, &control, &revision) || !(control & SE_DACL_PROTECTED))
        return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            return false;
        auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kChangingRights) && !is_admin_or_system(&allowed->SidStart))
            return false;
    }
    return true;
}

std::string security_text(const std::string& path)
{
    LocalSecurity security;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetNamedSecurityInfoW(win32::to_wide(path).c_str(), SE_FILE_OBJECT, what, nullptr, nullptr, nullptr,
                                nullptr, &security.sd) != ERROR_SUCCESS)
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
    switch (DWORD code = ::GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return std::make_error_code(std::errc::permission_denied);
    default:
        return std::error_code(static_cast<int>(code), std::system_category());
    }
}

NamedLock::NamedLock(const std::string& name, bool machine_wide)
{
    // A lock another user holds forever must not stall the start: after a
    // minute the caller goes on, and its own staging folder keeps it safe.
    const std::wstring full = win32::to_wide((machine_wide ? "Global\\" : "Local\\") + name);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, full.c_str());
    if (!mutex)
        return;
    DWORD wait = ::WaitForSingleObject(mutex, 60000);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
        m_handle = mutex;
    else
        ::CloseHandle(mutex);
}

NamedLock::~NamedLock()
{
    if (m_handle) {
        ::ReleaseMutex(static_cast<HANDLE>(m_handle));
        ::CloseHandle(static_cast<HANDLE>(m_handle));
    }
}

}  // namespace voradoriva::platform
