#include "../process.h"
#include "../shell.h"
#include "../shell_record.h"
#include "win32_util.h"

#include <objbase.h>
#include <shellapi.h>

namespace voradoriva::platform {

namespace {

struct ShellResult {
    INT_PTR result;  // above 32 on success, else an old SE_ERR_* code
    DWORD last_error;
};

// ShellExecuteW with COM set up for it: shell extensions may use COM, and the
// callers run on any worker thread.
ShellResult shell_execute(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters,
                          const wchar_t* folder)
{
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, verb, file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), folder, SW_SHOWNORMAL));
    const DWORD last_error = ::GetLastError();
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return {result, last_error};
}

}  // namespace

core::Expected<void> shell_open(const std::string& target)
{
    if (auto recorded = detail::record_shell_open(target))
        return *recorded;
    // What it starts begins in a folder no user can write, as every child does.
    const std::wstring folder = win32::to_wide(child_working_dir());
    const auto [result, last_error] = shell_execute(L"open", win32::to_wide(target), {}, folder.c_str());
    if (result > 32)
        return {};
    // Values up to 32 are the old SE_ERR_* codes; the thread's error is more precise.
    // The message's place for the object names the file or address.
    const DWORD code = last_error ? last_error : static_cast<DWORD>(result);
    std::string name = target.substr(target.find_last_of("/\\") + 1);
    return core::Error{win32::error_message(code, name), static_cast<int>(code)};
}

core::Expected<void> restart_elevated(const std::vector<std::string>& args)
{
    const std::string self = current_executable_path();
    if (self.empty())
        return core::Error{"the program's own path is unknown"};
    std::string parameters;
    for (const auto& arg : args)
        parameters += (parameters.empty() ? "" : " ") + quote_windows_argument(arg);
    const auto [result, last_error] = shell_execute(L"runas", win32::to_wide(self), win32::to_wide(parameters),
                                                    nullptr);
    if (result > 32)
        return {};
    const DWORD code = last_error ? last_error : static_cast<DWORD>(result);
    return core::Error{last_error == ERROR_CANCELLED ? std::string("the elevation prompt was declined")
                                                     : win32::error_message(code),
                       static_cast<int>(code)};
}

void show_warning_message(const std::string& caption, const std::string& text)
{
    ::MessageBoxW(nullptr, win32::to_wide(text).c_str(), win32::to_wide(caption).c_str(), MB_ICONWARNING | MB_OK);
}

}  // namespace voradoriva::platform
