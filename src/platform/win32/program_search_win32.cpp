#include "../process.h"
#include "win32_util.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

// Where programs are found: by the search path for a bare name, in the system
// folder for Windows' own tools.
namespace voradoriva::platform {

using win32::to_utf8;
using win32::to_wide;

namespace {

std::wstring lower(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

std::wstring extension_of(const std::wstring& name)
{
    auto slash = name.find_last_of(L"\\/:");
    auto dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return {};
    return lower(name.substr(dot));
}

std::vector<std::wstring> split(const std::wstring& list)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(L';', start);
        if (end == std::wstring::npos)
            end = list.size();
        std::wstring part = list.substr(start, end - start);
        // PATH entries may be quoted ("C:\Program Files\x").
        part.erase(std::remove(part.begin(), part.end(), L'"'), part.end());
        if (!part.empty())
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::wstring env_w(const wchar_t* name)
{
    DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0)
        return {};
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(name, value.data(), n);
    value.resize(n);
    return value;
}

// The names to try for `name`: itself when its extension is executable,
// otherwise `name` with each PATHEXT extension, as cmd.exe does.
std::vector<std::wstring> executable_names(const std::wstring& name)
{
    std::wstring pathext = env_w(L"PATHEXT");
    auto exts = split(pathext.empty() ? L".COM;.EXE;.BAT;.CMD" : pathext);
    std::wstring ext = extension_of(name);
    for (const auto& e : exts)
        if (!ext.empty() && lower(e) == ext)
            return {name};
    std::vector<std::wstring> names;
    for (const auto& e : exts)
        names.push_back(name + e);
    return names;
}

bool is_file(const std::wstring& path)
{
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring full_path(const std::wstring& path)
{
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring out(n, L'\0');
    n = ::GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    out.resize(n);
    return out;
}

}  // namespace

namespace win32 {

bool is_batch_file(const std::wstring& path)
{
    auto ext = extension_of(path);
    return ext == L".bat" || ext == L".cmd";
}

}  // namespace win32

std::string find_program(const std::string& name)
{
    if (name.empty())
        return {};
    std::wstring wname = to_wide(name);
    auto names = executable_names(wname);
    if (wname.find_first_of(L"\\/:") != std::wstring::npos) {
        for (const auto& candidate : names)
            if (is_file(candidate))
                return to_utf8(full_path(candidate));
        return {};
    }
    // Only PATH, never the current folder: a tool dropped into the working
    // directory must not shadow the real one.
    for (const auto& dir : split(env_w(L"PATH"))) {
        for (const auto& candidate : names) {
            wchar_t found[MAX_PATH * 4] = {};
            DWORD n = ::SearchPathW(dir.c_str(), candidate.c_str(), nullptr, MAX_PATH * 4, found, nullptr);
            if (n > 0 && n < MAX_PATH * 4 && is_file(found))
                return to_utf8(found);
        }
    }
    return {};
}

std::string child_working_dir()
{
    wchar_t dir[MAX_PATH + 1] = {};
    const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH + 1);
    // Never empty: a child started without a folder would take ours.
    return n > 0 && n <= MAX_PATH ? to_utf8(std::wstring(dir, n)) : std::string("C:\\Windows\\System32");
}

std::string system_tool_path(const std::string& name)
{
    std::wstring file = lower(to_wide(name));
    if (file == L"powershell" || file == L"powershell.exe")
        return child_working_dir() + "\\WindowsPowerShell\\v1.0\\powershell.exe";
    if (extension_of(file).empty())
        file += L".exe";
    return child_working_dir() + "\\" + to_utf8(file);
}

}  // namespace voradoriva::platform
