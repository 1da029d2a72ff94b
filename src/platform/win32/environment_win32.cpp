/*
 * Reads and changes this process's environment variables, finds the temporary, profile and desktop
 * folders, and recognises absolute Windows paths. Callers see UTF-8, the system calls UTF-16. The
 * folder lookups fall back to an environment variable or a fixed path when the system gives no
 * answer.
 */
#include "../environment.h"
#include "win32_util.h"

#include <shlobj.h>

namespace voradoriva::platform {

std::optional<std::string> get_env(const std::string& name)
{
    std::wstring wname = win32::to_wide(name);
    std::wstring value(256, L'\0');
    // Loops instead of trying just twice, because another thread may lengthen the value between
    // two calls.
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        DWORD n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            // 0 is both "unset" and "set to the empty text"; the error tells them apart.
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::string();
        }
        // On success n leaves out the terminator. A value of 300 characters first returns 301, the
        // buffer grows to 301, and the next call returns 300.
        if (n < value.size()) {
            value.resize(n);
            return win32::to_utf8(value);
        }
        value.resize(n);  // n includes the terminator when the buffer was too small
    }
}

bool set_env(const std::string& name, const std::string& value)
{
    return ::SetEnvironmentVariableW(win32::to_wide(name).c_str(), win32::to_wide(value).c_str()) != 0;
}

bool unset_env(const std::string& name)
{
    // A null value deletes the variable, whereas set_env with an empty text keeps it present but
    // empty.
    return ::SetEnvironmentVariableW(win32::to_wide(name).c_str(), nullptr) != 0;
}

std::string temp_dir()
{
    wchar_t buffer[MAX_PATH + 2] = {};
    DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH + 1)
        return "C:\\Windows\\Temp";
    std::wstring dir(buffer, n);
    // "C:\Temp\" -> "C:\Temp", but a drive root keeps its backslash.
    if (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/'))
        dir.pop_back();
    return win32::to_utf8(dir);
}

namespace {
std::string known_folder(REFKNOWNFOLDERID id, const char* fallback_variable, const char* suffix)
{
    // Allocated by SHGetKnownFolderPath and to be freed even when that call fails; CoTaskMemFree
    // accepts null.
    wchar_t* path = nullptr;
    std::string result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        result = win32::to_utf8(path);
    ::CoTaskMemFree(path);
    if (result.empty()) {
        result = get_env(fallback_variable).value_or("C:\\");
        result += suffix;
    }
    return result;
}
}  // namespace

std::string home_dir() { return known_folder(FOLDERID_Profile, "USERPROFILE", ""); }

std::string desktop_dir() { return known_folder(FOLDERID_Desktop, "USERPROFILE", "\\Desktop"); }

bool is_native_absolute(const std::string& path)
{
    auto sep = [](char c) { return c == '\\' || c == '/'; };
    // "C:foo" does not count: without a separator at index 2 it is relative to the current folder
    // of that drive.
    bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                 path[1] == ':' && sep(path[2]);
    // UNC (\\server\share) and device paths (\\?\C:\...) both start with two separators.
    bool unc = path.size() >= 3 && sep(path[0]) && sep(path[1]) && !sep(path[2]);
    return drive || unc;
}

char path_list_separator() { return ';'; }

}  // namespace voradoriva::platform
