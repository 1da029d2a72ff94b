#include "../file_security.h"
#include "../files.h"
#include "win32_util.h"

#include <aclapi.h>

#include <vector>

namespace voradoriva::platform {

namespace {

using win32::to_utf8;
using win32::to_wide;

void note(std::string& first_error, const std::wstring& path, DWORD code)
{
    if (first_error.empty())
        first_error = to_utf8(path) + ": " + win32::error_message(code);
}

// A walk's outcome: success unless an entry noted an error.
core::Expected<void> as_result(const std::string& first_error)
{
    if (first_error.empty())
        return {};
    return core::Error{first_error};
}

bool missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Opens the entry itself, a link or junction included, never what it points
// to. Without FILE_SHARE_DELETE no one can rename or remove it (and put a link
// in its place) while the handle is open.
HANDLE open_entry(const std::wstring& path, DWORD access)
{
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The entries of a folder, read through the handle held on it: a second
// opening by name would meet our own sharing and could meet another folder.
std::vector<std::wstring> entries_of(HANDLE h, const std::wstring& dir)
{
    std::vector<std::wstring> names;
    std::vector<BYTE> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(h, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
        kind = FileIdBothDirectoryInfo;
        for (BYTE* at = buffer.data();;) {
            const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            const std::wstring name(e->FileName, e->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                names.push_back(dir + L"\\" + name);
            if (!e->NextEntryOffset)
                break;
            at += e->NextEntryOffset;
        }
    }
    return names;
}

bool delete_by_handle(HANDLE h)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

void remove_entry(const std::wstring& path, std::string& first_error)
{
    HANDLE h = open_entry(path, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) {
        if (DWORD code = ::GetLastError(); !missing(code))
            note(first_error, path, code);
        return;
    }
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        note(first_error, path, ::GetLastError());
        ::CloseHandle(h);
        return;
    }
    const DWORD attributes = basic.FileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        for (const std::wstring& child : entries_of(h, path))
            remove_entry(child, first_error);
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO cleared{};  // zero times: left as they are
        cleared.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                                                         : FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(h, FileBasicInfo, &cleared, sizeof cleared);
    }
    const bool directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
    bool deleted = delete_by_handle(h);
    ::CloseHandle(h);
    // Where the handle refuses, by name: neither call follows a link.
    if (!deleted)
        deleted = directory ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
    if (!deleted)
        note(first_error, path, ::GetLastError());
}

std::wstring without_trailing_separator(std::wstring path)
{
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

bool is_admin_or_system(PSID sid)
{
    return sid && (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(sid, WinLocalSystemSid));
}

// The account this process runs as: where Windows is told to make the creator
// the owner of what an administrator creates, our own folder is owned by it.
bool is_own_account(PSID sid)
{
    HANDLE token = nullptr;
    if (!sid || !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    DWORD size = 0;
    const bool same = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
                      ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sid);
    ::CloseHandle(token);
    return same;
}

// Opening, listing and taking the owner of what another account's list keeps
// from us needs these (with FILE_FLAG_BACKUP_SEMANTICS); an administrator
// holds them, switched off.
void enable_privileges()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    for (const wchar_t* name : {SE_TAKE_OWNERSHIP_NAME, SE_RESTORE_NAME, SE_BACKUP_NAME}) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
            ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    ::CloseHandle(token);
}

struct Sid {
    BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
    Sid()
    {
        DWORD size = sizeof bytes;
        ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, bytes, &size);
    }
    PSID get() { return bytes; }
};

// Owner Administrators and no entries of its own: the entry gets what its
// folder passes on, as anything an administrator creates there does.
DWORD reset_security(HANDLE h, Sid& administrators)
{
    ACL empty{};
    if (!::InitializeAcl(&empty, sizeof empty, ACL_REVISION))
        return ::GetLastError();
    return ::SetSecurityInfo(h, SE_FILE_OBJECT,
                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                 UNPROTECTED_DACL_SECURITY_INFORMATION,
                             administrators.get(), nullptr, &empty, nullptr);
}

enum class Pass { RemoveLinks, ResetSecurity };

// Links go (never followed), so do names of files that have other names
// elsewhere (changing their rights would change the other file's). The
// second pass resets every other entry, the folder before what is in it. The
// links go first, over the whole tree, because a folder's new list is passed
// on to what is inside it by the system itself.
void take_over_entry(const std::wstring& path, Pass pass, Sid& administrators, std::string& first_error)
{
    DWORD access = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
    if (pass == Pass::ResetSecurity)
        access |= READ_CONTROL | WRITE_OWNER | WRITE_DAC;
    HANDLE h = open_entry(path, access);
    if (h == INVALID_HANDLE_VALUE) {
        if (DWORD code = ::GetLastError(); !missing(code))
            note(first_error, path, code);
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info);
    const bool directory = known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!known) {
        note(first_error, path, ::GetLastError());
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || (!directory && info.nNumberOfLinks > 1)) {
        if (!delete_by_handle(h))
            note(first_error, path, ::GetLastError());
    } else if (DWORD code = pass == Pass::ResetSecurity ? reset_security(h, administrators) : DWORD(ERROR_SUCCESS);
               code != ERROR_SUCCESS) {
        note(first_error, path, code);
    } else if (directory) {
        for (const std::wstring& child : entries_of(h, path))
            take_over_entry(child, pass, administrators, first_error);
    }
    ::CloseHandle(h);
}

}  // namespace

core::Expected<void> remove_tree(const std::string& path)
{
    std::string first_error;
    if (!path.empty())
        remove_entry(without_trailing_separator(to_wide(path)), first_error);
    return as_result(first_error);
}

OwnerState directory_owner_state(const std::string& path)
{
    HANDLE h = open_entry(without_trailing_separator(to_wide(path)), READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return missing(::GetLastError()) ? OwnerState::Missing : OwnerState::Foreign;
    OwnerState state = OwnerState::Foreign;
    BY_HANDLE_FILE_INFORMATION info{};
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        ::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) ==
            ERROR_SUCCESS &&
        (is_admin_or_system(owner) || is_own_account(owner)))
        state = OwnerState::Trusted;
    ::LocalFree(sd);
    ::CloseHandle(h);
    return state;
}

core::Expected<void> take_over_directory(const std::string& path)
{
    enable_privileges();
    const std::wstring wpath = without_trailing_separator(to_wide(path));
    std::string first_error;
    Sid administrators;
    // A link or a file in the folder's own place goes, and the folder is made anew.
    bool plain_directory = false;
    if (HANDLE h = open_entry(wpath, FILE_READ_ATTRIBUTES); h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        plain_directory = ::GetFileInformationByHandle(h, &info) &&
                          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                          !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        ::CloseHandle(h);
    }
    if (!plain_directory) {
        remove_entry(wpath, first_error);
        if (first_error.empty() && !::CreateDirectoryW(wpath.c_str(), nullptr))
            note(first_error, wpath, ::GetLastError());
    }
    for (Pass pass : {Pass::RemoveLinks, Pass::ResetSecurity})
        if (first_error.empty())
            take_over_entry(wpath, pass, administrators, first_error);
    if (first_error.empty() && directory_owner_state(path) != OwnerState::Trusted)
        first_error = path + ": still not owned by the administrators";
    return as_result(first_error);
}

}  // namespace voradoriva::platform
