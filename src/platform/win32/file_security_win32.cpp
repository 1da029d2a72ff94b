#include "../file_security.h"
#include "win32_util.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

namespace voradoriva::platform {
namespace {

using win32::close_handle;
using win32::to_utf8;
using win32::to_wide;

// Owner Administrators; a protected list: administrators and SYSTEM full
// control, users read and execute (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE).
constexpr const wchar_t* kDirectorySddl = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
constexpr const wchar_t* kFileSddl = L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)";

bool fail(std::string* error, const std::string& path, DWORD code)
{
    if (error) {
        *error = path + ": " + win32::error_message(code);
        if (code == ERROR_INVALID_OWNER || code == ERROR_ACCESS_DENIED)
            *error += " (administrator rights are needed)";
    }
    return false;
}

// Deletes what is at `path`. A link or junction is removed itself; its
// target is never entered.
DWORD remove_existing(const std::wstring& path)
{
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = ::GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : code;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const bool directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (directory && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW found {};
        HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (DWORD code = remove_existing(path + L"\\" + name); code != ERROR_SUCCESS) {
                    ::FindClose(find);
                    return code;
                }
            } while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
    }
    if (!(directory ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str())))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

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
bool create_anew(const std::string& path, const wchar_t* sddl, std::string* error, Create create)
{
    const std::wstring wpath = to_wide(path);
    if (DWORD code = remove_existing(wpath); code != ERROR_SUCCESS)
        return fail(error, path, code);
    Descriptor descriptor(sddl);
    if (!descriptor.sd)
        return fail(error, path, ::GetLastError());
    SECURITY_ATTRIBUTES sa {sizeof sa, descriptor.sd, FALSE};
    DWORD code = create(wpath, sa);
    return code == ERROR_SUCCESS || fail(error, path, code);
}

}  // namespace

bool create_protected_directory(const std::string& path, std::string* error)
{
    return create_anew(path, kDirectorySddl, error, [](const std::wstring& wpath, SECURITY_ATTRIBUTES& sa) {
        // Fails when the name was taken again since the removal.
        return ::CreateDirectoryW(wpath.c_str(), &sa) ? DWORD(ERROR_SUCCESS) : ::GetLastError();
    });
}

bool write_protected_file(const std::string& path, const std::string& bytes, std::string* error)
{
    return create_anew(path, kFileSddl, error, [&bytes](const std::wstring& wpath, SECURITY_ATTRIBUTES& sa) {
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

std::optional<std::string> read_security_descriptor(const std::string& path)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetNamedSecurityInfoW(to_wide(path).c_str(), SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr,
                                &sd) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t* text = nullptr;
    std::optional<std::string> result;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, what, &text, nullptr)) {
        result = to_utf8(text);
        ::LocalFree(text);
    }
    ::LocalFree(sd);
    return result;
}

}  // namespace voradoriva::platform
