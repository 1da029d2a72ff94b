#include "../process.h"
#include "win32_util.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <mutex>

namespace voradoriva::platform {
namespace {

// The parent's environment with `changes` applied (an empty value removes the
// variable), sorted by name without regard to case as CreateProcessW expects,
// in the double-NUL-terminated form.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& changes)
{
    auto name_of = [](const std::wstring& entry) {
        // Entries such as "=C:=C:\\" begin with '='; their name includes it.
        return entry.substr(0, entry.find(L'=', 1));
    };
    auto same_name = [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                      TRUE) == CSTR_EQUAL;
    };
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1)
            entries.emplace_back(p);
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring wide_name = win32::to_wide(name);
        std::erase_if(entries, [&](const std::wstring& e) { return same_name(name_of(e), wide_name); });
        if (!value.empty())
            entries.push_back(wide_name + L"=" + win32::to_wide(value));
    }
    std::sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
        const std::wstring x = name_of(a), y = name_of(b);
        return ::CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()),
                                      TRUE) == CSTR_LESS_THAN;
    });
    std::wstring out;
    for (const auto& e : entries) {
        out += e;
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

using win32::close_handle;
using win32::is_batch_file;
using win32::to_utf8;
using win32::to_wide;

struct Stream {
    HANDLE pipe = nullptr;   // our read end, overlapped
    HANDLE event = nullptr;  // completion event of its reads
};

class Win32Process final : public Process {
public:
    Win32Process(const PROCESS_INFORMATION& pi, HANDLE job, HANDLE out, HANDLE err, ConsoleMode mode)
        : m_process(pi.hProcess), m_job(job), m_pid(pi.dwProcessId), m_mode(mode)
    {
        m_cancel = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_out = {out, out ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr};
        m_err = {err, err ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr};
    }

    ~Win32Process() override
    {
        close_pipes();
        for (HANDLE* h : {&m_out.event, &m_err.event, &m_cancel, &m_job, &m_process})
            close_handle(*h);
    }

    std::uint32_t pid() const override { return m_pid; }

    std::size_t read_stdout(char* buffer, std::size_t size) override { return read_from(m_out, buffer, size); }
    std::size_t read_stderr(char* buffer, std::size_t size) override { return read_from(m_err, buffer, size); }

    std::optional<std::uint32_t> wait(std::chrono::milliseconds timeout) override
    {
        auto ms = std::clamp<long long>(timeout.count(), 0, INFINITE - 1);
        if (::WaitForSingleObject(m_process, static_cast<DWORD>(ms)) != WAIT_OBJECT_0)
            return std::nullopt;
        return exit_code();
    }

    std::optional<std::uint32_t> exit_code() override
    {
        // STILL_ACTIVE (259) is also a legal exit code, so ask the handle first.
        if (::WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        if (!::GetExitCodeProcess(m_process, &code))
            return std::nullopt;
        return static_cast<std::uint32_t>(code);
    }

    void kill_tree() override
    {
        ProcessOptions taskkill;
        taskkill.program = system_tool("taskkill");
        taskkill.working_dir = child_working_dir();
        taskkill.args = {"/F", "/T", "/PID", std::to_string(m_pid)};
        taskkill.console = ConsoleMode::HiddenConsole;
        taskkill.stdout_mode = StreamMode::Null;
        taskkill.stderr_mode = StreamMode::Null;
        if (auto started = start_process(taskkill))
            (*started)->wait(std::chrono::seconds(30));
        // taskkill /T walks parent ids and misses descendants whose parent has
        // already exited; the job holds every descendant.
        if (m_job)
            ::TerminateJobObject(m_job, 1);
        if (!exit_code())
            ::TerminateProcess(m_process, 1);
    }

    void terminate() override
    {
        if (!exit_code())
            ::TerminateProcess(m_process, 1);
    }

    void close_pipes() override
    {
        std::unique_lock lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_cancel)
            ::SetEvent(m_cancel);
        // Readers cancel their own I/O; only then may the handles go.
        m_idle.wait(lock, [this] { return m_active_reads == 0; });
        close_handle(m_out.pipe);
        close_handle(m_err.pipe);
    }

    ConsoleMode console_mode() const override { return m_mode; }

    std::optional<std::chrono::nanoseconds> tree_processor_time() override
    {
        // Both count in 100-nanosecond ticks. The job's total includes every
        // process of the tree, those that have ended too; the child's own
        // times are a floor for it (and all there is without a job).
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!::GetProcessTimes(m_process, &created, &exited, &kernel, &user))
            return std::nullopt;
        auto ticks_of = [](const FILETIME& t) {
            return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
        };
        long long ticks = ticks_of(kernel) + ticks_of(user);
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
        if (m_job &&
            ::QueryInformationJobObject(m_job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
            ticks = std::max(ticks, info.TotalUserTime.QuadPart + info.TotalKernelTime.QuadPart);
        return std::chrono::nanoseconds(ticks * 100);
    }

private:
    std::size_t read_from(Stream& stream, char* buffer, std::size_t size)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled || !stream.pipe || !stream.event || size == 0)
                return 0;
            ++m_active_reads;
        }
        std::size_t n = overlapped_read(stream, buffer, size);
        {
            std::lock_guard lock(m_mutex);
            --m_active_reads;
        }
        m_idle.notify_all();
        return n;
    }

    std::size_t overlapped_read(Stream& stream, char* buffer, std::size_t size)
    {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        for (;;) {
            OVERLAPPED ov{};
            ov.hEvent = stream.event;
            DWORD got = 0;
            if (!::ReadFile(stream.pipe, buffer, chunk, nullptr, &ov)) {
                if (::GetLastError() != ERROR_IO_PENDING)
                    return 0;  // ERROR_BROKEN_PIPE: every writer has closed its end
                HANDLE waits[2] = {stream.event, m_cancel};
                if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    ::CancelIoEx(stream.pipe, &ov);
                    // The read may have completed meanwhile; keep what it got.
                    return ::GetOverlappedResult(stream.pipe, &ov, &got, TRUE) ? got : 0;
                }
            }
            if (!::GetOverlappedResult(stream.pipe, &ov, &got, FALSE))
                return 0;
            if (got > 0)
                return got;
            // A zero-byte write by the child completes a read with nothing; read on.
        }
    }

    HANDLE m_process;
    HANDLE m_job;
    HANDLE m_cancel = nullptr;
    DWORD m_pid;
    ConsoleMode m_mode;
    Stream m_out;
    Stream m_err;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_active_reads = 0;
    bool m_cancelled = false;
};

// Inheritable copies of the handles a child gets; closed when the start ends.
struct ChildHandles {
    HANDLE null_device = nullptr;
    HANDLE out_read = nullptr, out_write = nullptr;
    HANDLE err_read = nullptr, err_write = nullptr;
    HANDLE out_inherited = nullptr, err_inherited = nullptr;

    ~ChildHandles()
    {
        for (HANDLE* h : {&null_device, &out_read, &out_write, &err_read, &err_write, &out_inherited, &err_inherited})
            close_handle(*h);
    }
};

// An overlapped inbound named pipe for our end lets a reader wait for data and
// for cancellation at once, so close_pipes() works even while a grandchild
// still holds the write end. The child gets an ordinary synchronous handle.
bool create_pipe(HANDLE& read_end, HANDLE& write_end, DWORD& error)
{
    static std::atomic<unsigned> counter{0};
    std::wstring name = L"\\\\.\\pipe\\voradoriva-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64());
    read_end = ::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr);
    if (read_end == INVALID_HANDLE_VALUE) {
        read_end = nullptr;
        error = ::GetLastError();
        return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    write_end = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (write_end == INVALID_HANDLE_VALUE) {
        write_end = nullptr;
        error = ::GetLastError();
        close_handle(read_end);
        return false;
    }
    return true;
}

HANDLE open_null_device()
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE h = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// An inheritable duplicate of one of our standard handles, or null when we
// have none (a GUI process).
HANDLE inheritable_std_handle(DWORD which)
{
    HANDLE own = ::GetStdHandle(which);
    HANDLE dup = nullptr;
    if (own && own != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return dup;
    return nullptr;
}

std::string start_error(const std::string& program, DWORD code) { return program + ": " + win32::error_message(code); }

struct Launch {
    PROCESS_INFORMATION pi{};
    HANDLE job = nullptr;
    HANDLE out = nullptr;
    HANDLE err = nullptr;
};

// Routes one output stream; returns false with `error` set on failure.
bool route_stream(StreamMode mode, ChildHandles& h, HANDLE& read_end, HANDLE& write_end, HANDLE& inherited, DWORD which,
                  HANDLE& target, DWORD& error)
{
    switch (mode) {
    case StreamMode::Pipe:
        if (!create_pipe(read_end, write_end, error))
            return false;
        target = write_end;
        return true;
    case StreamMode::Inherit:
        inherited = inheritable_std_handle(which);
        target = inherited ? inherited : h.null_device;
        return true;
    case StreamMode::Null: target = h.null_device; return true;
    }
    return true;
}

core::Expected<Launch> launch(const ProcessOptions& options, bool detached)
{
    Launch result;
    if (auto usable = check_launch(options); !usable)
        return usable.error();
    std::string exe = find_program(options.program);
    if (exe.empty()) {
        return core::Error{"The system cannot find the file specified: " + options.program};
    }
    std::wstring exe_w = to_wide(exe);
    // cmd.exe re-parses a batch file's arguments by its own rules (%, &, ^ ...),
    // which no quoting for CreateProcess can make safe.
    if (is_batch_file(exe_w) && !options.args.empty()) {
        return core::Error{options.program + ": batch files take arguments only through cmd.exe /c"};
    }

    std::string line;
    if (options.raw_command_line) {
        line = build_windows_command_line(exe, {});
        for (const auto& a : options.args)
            line += " " + a;
    } else {
        line = build_windows_command_line(exe, options.args);
    }
    std::wstring line_w = to_wide(line);  // CreateProcessW may write into it
    if (line_w.size() >= 32767) {
        return core::Error{options.program + ": command line too long"};
    }

    ChildHandles h;
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    std::vector<HANDLE> inherit;
    const bool own_console = options.console == ConsoleMode::OwnConsole;
    if (own_console) {
        flags |= CREATE_NEW_CONSOLE;  // the child writes into its own window
    } else if (!detached) {
        h.null_device = open_null_device();
        HANDLE out_target = nullptr, err_target = nullptr;
        DWORD error = 0;
        if (!route_stream(options.stdout_mode, h, h.out_read, h.out_write, h.out_inherited, STD_OUTPUT_HANDLE,
                          out_target, error) ||
            !route_stream(options.stderr_mode, h, h.err_read, h.err_write, h.err_inherited, STD_ERROR_HANDLE,
                          err_target, error))
            return core::Error{start_error(options.program, error)};
        si.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = h.null_device;
        si.StartupInfo.hStdOutput = out_target;
        si.StartupInfo.hStdError = err_target;
        for (HANDLE x : {h.null_device, out_target, err_target})
            if (x && std::find(inherit.begin(), inherit.end(), x) == inherit.end())
                inherit.push_back(x);
    } else {
        if (options.console != ConsoleMode::NoWindow)
            flags |= CREATE_NEW_CONSOLE;  // its own window, also when we have a console
        // Output nobody reads goes to the null device rather than a console.
        if (options.stdout_mode == StreamMode::Null && options.stderr_mode == StreamMode::Null &&
            (h.null_device = open_null_device())) {
            si.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
            si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = h.null_device;
            inherit.push_back(h.null_device);
        }
    }

    switch (options.console) {
    case ConsoleMode::HiddenConsole:
        si.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
        si.StartupInfo.wShowWindow = SW_HIDE;
        break;
    case ConsoleMode::NoWindow: flags |= CREATE_NO_WINDOW; break;
    case ConsoleMode::Visible:
    case ConsoleMode::OwnConsole: break;
    }
    if (options.use_job && !detached)
        flags |= CREATE_SUSPENDED;  // in the job before it can start anything

    // Only the listed handles reach the child, so pipes of a child started
    // at the same moment on another thread never leak into this one.
    std::vector<char> attribute_storage;
    if (!inherit.empty()) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attribute_storage.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
            return core::Error{start_error(options.program, ::GetLastError())};
        si.lpAttributeList = list;
        if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                         inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
            core::Error error{start_error(options.program, ::GetLastError())};
            ::DeleteProcThreadAttributeList(list);
            return error;
        }
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }

    std::wstring cwd = to_wide(options.working_dir);
    std::wstring env_block = options.environment.empty() ? std::wstring() : environment_block(options.environment);
    auto create = [&](DWORD extra) {
        return ::CreateProcessW(exe_w.c_str(), line_w.data(), nullptr, nullptr, inherit.empty() ? FALSE : TRUE,
                                flags | extra, env_block.empty() ? nullptr : env_block.data(), cwd.c_str(),
                                &si.StartupInfo, &result.pi);
    };
    // A detached process must outlive us even if we run inside a job.
    BOOL created = detached ? create(CREATE_BREAKAWAY_FROM_JOB) : FALSE;
    if (!created)
        created = create(0);
    DWORD create_error = ::GetLastError();
    if (si.lpAttributeList)
        ::DeleteProcThreadAttributeList(si.lpAttributeList);
    if (!created) {
        return core::Error{start_error(options.program, create_error)};
    }

    if (options.use_job && !detached) {
        // No kill-on-close: what a script leaves running on purpose survives
        // the end of the step; only kill_tree ends the job.
        result.job = ::CreateJobObjectW(nullptr, nullptr);
        if (result.job && !::AssignProcessToJobObject(result.job, result.pi.hProcess))
            close_handle(result.job);
        ::ResumeThread(result.pi.hThread);
    }
    close_handle(result.pi.hThread);
    // Our copies of the write ends must go, or the reads never see the end.
    result.out = h.out_read;
    result.err = h.err_read;
    h.out_read = h.err_read = nullptr;
    return result;
}

}  // namespace

void set_stdio_binary()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::uint32_t current_process_id() { return ::GetCurrentProcessId(); }

std::string current_executable_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return to_utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> command_line_arguments(int argc, char** argv)
{
    // argv holds the ANSI code page; the wide command line has every character.
    int n = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    std::vector<std::string> args;
    if (!wide) {
        for (int i = 0; i < argc; ++i)
            args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 0; i < n; ++i)
        args.push_back(to_utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

std::string command_line_tail(int, char**)
{
    // The program's name ends at its closing quote, or else at the first
    // blank; quotes inside it are not escapes.
    const wchar_t* p = ::GetCommandLineW();
    if (*p == L'"') {
        for (++p; *p && *p != L'"'; ++p) {
        }
        if (*p)
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return to_utf8(p);
}

core::Expected<std::unique_ptr<Process>> start_process(const ProcessOptions& options)
{
    auto l = launch(options, false);
    if (!l)
        return l.error();
    return std::make_unique<Win32Process>(l->pi, l->job, l->out, l->err, options.console);
}

core::Expected<void> start_detached(const ProcessOptions& options)
{
    auto l = launch(options, true);
    if (!l)
        return l.error();
    close_handle(l->pi.hProcess);
    return {};
}

}  // namespace voradoriva::platform
