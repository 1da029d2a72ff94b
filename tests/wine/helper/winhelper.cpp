// Windows-only child for the Wine tests: reports what a child process sees
// (its command line, its console) and builds process trees.
//
//   argv             the arguments as CommandLineToArgvW and the C runtime
//                    parse them, one JSON array per line, argv[0] left out
//   console          "console <input cp> <output cp>" or "no console"
//   spawn FILE       starts "<self> hang" without handles, writes its
//                    process id to FILE, goes on
//   pid FILE         writes its own process id to FILE
//   hang | exit CODE
//
// With VR_WINHELPER_MARK set it first writes the path it was started from to
// that file, so a script that starts a program can be seen doing so.
#include <windows.h>
#include <shellapi.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* s)
{
    int n = ::WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

void write_pid(const wchar_t* file, DWORD pid)
{
    HANDLE f = ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string text = std::to_string(pid);
    DWORD written = 0;
    ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(f);
}

std::string json_array(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8(argv[i]));
    return nlohmann::json(args).dump();
}

void put(const std::string& s)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t mark[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"VR_WINHELPER_MARK", mark, MAX_PATH)) {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        HANDLE f = ::CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const std::string text = utf8(self);
        DWORD written = 0;
        ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        ::CloseHandle(f);
    }
    for (int i = 1; i < argc; ++i) {
        std::wstring act = argv[i];
        auto next = [&]() -> const wchar_t* {
            if (i + 1 >= argc)
                std::exit(120);
            return argv[++i];
        };
        if (act == L"argv") {
            int n = 0;
            wchar_t** parsed = ::CommandLineToArgvW(::GetCommandLineW(), &n);
            put(json_array(n, parsed) + "\n" + json_array(argc, argv) + "\n");
            ::LocalFree(parsed);
            return 0;  // everything after "argv" is data
        } else if (act == L"console") {
            UINT in = ::GetConsoleCP();
            put(in ? "console " + std::to_string(in) + " " + std::to_string(::GetConsoleOutputCP()) + "\n"
                   : std::string("no console\n"));
        } else if (act == L"spawn") {
            const wchar_t* file = next();
            wchar_t self[MAX_PATH] = {};
            ::GetModuleFileNameW(nullptr, self, MAX_PATH);
            std::wstring line = L"\"" + std::wstring(self) + L"\" hang";
            STARTUPINFOW si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                                  &pi))
                return 122;
            write_pid(file, pi.dwProcessId);
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
        } else if (act == L"pid") {
            write_pid(next(), ::GetCurrentProcessId());
        } else if (act == L"hang") {
            ::Sleep(INFINITE);
        } else if (act == L"spin") {
            // Busy for MS milliseconds: processor time for the accounting.
            const ULONGLONG end = ::GetTickCount64() + std::wcstoul(next(), nullptr, 10);
            volatile unsigned long long sink = 0;
            while (::GetTickCount64() < end)
                sink = sink + 1;
        } else if (act == L"exit") {
            return static_cast<int>(std::wcstoul(next(), nullptr, 0));
        } else {
            return 121;
        }
    }
    return 0;
}
