#pragma once

// Helpers shared by the Windows-only tests.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "platform/process.h"
#include "support_env.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace voradoriva::test {

// Wine exports wine_get_version from its ntdll; Windows does not.
inline bool running_on_wine()
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// Windows keeps the security descriptor a file is created with. Wine 8 keeps
// none: it derives one from the file's mode bits, so an owner or a protected
// list written by us cannot be read back there.
inline bool descriptors_are_kept()
{
    if (!running_on_wine())
        return true;
    wchar_t temp[MAX_PATH + 1] = {};
    if (!::GetTempPathW(MAX_PATH, temp))
        return false;
    const std::wstring probe = std::wstring(temp) + L"vr-descriptor-probe-" + std::to_wstring(::GetCurrentProcessId());
    PSECURITY_DESCRIPTOR written = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)", SDDL_REVISION_1, &written, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, written, FALSE};
    const bool created = ::CreateDirectoryW(probe.c_str(), &attributes);
    ::LocalFree(written);
    if (!created)
        return false;
    PSECURITY_DESCRIPTOR read = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool kept = ::GetNamedSecurityInfoW(probe.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, nullptr, nullptr, &read) == ERROR_SUCCESS &&
                      ::GetSecurityDescriptorControl(read, &control, &revision) && (control & SE_DACL_PROTECTED);
    ::LocalFree(read);
    ::RemoveDirectoryW(probe.c_str());
    return kept;
}

// Wine's cmd scans an expanded value again for %NAME% (Windows expands it
// once), so under Wine a hostile name for cmd loses its percent signs; the
// other characters still go through.
inline std::string cmd_hostile(std::string name)
{
    if (running_on_wine())
        std::erase(name, '%');
    return name;
}

inline std::string win_helper() { return VR_WIN_HELPER; }
inline std::filesystem::path bat_fixture(const std::string& name)
{
    return std::filesystem::path(VR_BAT_FIXTURES) / name;
}

inline platform::ProcessOptions options_for(std::string program, std::vector<std::string> args,
                                            platform::ConsoleMode console = platform::ConsoleMode::NoWindow)
{
    platform::ProcessOptions options;
    options.program = std::move(program);
    options.working_dir = platform::child_working_dir();
    options.args = std::move(args);
    options.console = console;
    return options;
}

inline std::string utf8_of(const std::filesystem::path& p)
{
    auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

inline std::filesystem::path path_of(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The process id a child wrote to `file`, once it is there.
inline std::optional<DWORD> wait_for_pid_file(const std::filesystem::path& file,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = read_text(file);
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
            return static_cast<DWORD>(std::stoul(text));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// True once the process is gone (or never existed) within `timeout`.
inline bool process_ends(DWORD pid, std::chrono::milliseconds timeout)
{
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h)
        return true;
    bool ended = ::WaitForSingleObject(h, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
    ::CloseHandle(h);
    return ended;
}

// Ends a process a test left behind on purpose (or after a failed check).
inline void kill_pid(DWORD pid)
{
    if (HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        ::TerminateProcess(h, 1);
        ::WaitForSingleObject(h, 5000);
        ::CloseHandle(h);
    }
}

}  // namespace voradoriva::test
