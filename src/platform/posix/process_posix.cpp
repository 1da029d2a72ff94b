#include "../process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it to the program

namespace voradoriva::platform {
namespace {

// Folders can pass the X_OK test too, so the regular-file test is needed.
bool is_executable_file(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Linux keeps only 8 bits of an exit code. Stand-ins for Windows tools that
// must exit with a 32-bit code leave it in VORADORIVA_EXIT_CODE_DIR/<pid>.code.
std::uint32_t full_exit_code(pid_t pid, std::uint32_t low_bits)
{
    const char* dir = std::getenv("VORADORIVA_EXIT_CODE_DIR");
    if (!dir || !*dir)
        return low_bits;
    std::string path = std::string(dir) + "/" + std::to_string(pid) + ".code";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return low_bits;
    unsigned long code = 0;
    bool ok = std::fscanf(f, "%lu", &code) == 1;
    std::fclose(f);
    // Removed once read, so a later process with the same pid does not pick it up.
    std::remove(path.c_str());
    // The file counts only if its low byte matches the real exit status: 259 is accepted with
    // status 3, since 259 & 0xFF is 3, but not with status 4.
    return ok && (code & 0xFF) == low_bits ? static_cast<std::uint32_t>(code) : low_bits;
}

struct ProcStat {
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t pgrp = 0;
    unsigned long long ticks = 0;  // utime + stime + cutime + cstime
};

// One line of /proc/<pid>/stat. The command name in parentheses may hold
// blanks and parentheses itself, so the fields are counted after the last ')'.
std::optional<ProcStat> read_proc_stat(const std::filesystem::path& file)
{
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return std::nullopt;
    char line[1024];
    const bool ok = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!ok)
        return std::nullopt;
    ProcStat stat;
    const char* close = std::strrchr(line, ')');
    if (!close || std::sscanf(line, "%d", &stat.pid) != 1)
        return std::nullopt;
    unsigned long long utime = 0, stime = 0;
    long long cutime = 0, cstime = 0;
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
    if (std::sscanf(close + 1, " %*c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld", &stat.ppid, &stat.pgrp,
                    &utime, &stime, &cutime, &cstime) != 6)
        return std::nullopt;
    stat.ticks = utime + stime + static_cast<unsigned long long>(std::max(0LL, cutime) + std::max(0LL, cstime));
    return stat;
}

// Processor time of `root`, its process group (the tree kill_tree ends) and
// every descendant found by parent ids.
std::optional<std::chrono::nanoseconds> tree_processor_time_of(pid_t root)
{
    std::vector<ProcStat> all;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (auto stat = read_proc_stat(it->path() / "stat"))
            all.push_back(*stat);
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& p : all)
            if ((p.ppid == tree[i] || (i == 0 && p.pgrp == root)) &&
                std::find(tree.begin(), tree.end(), p.pid) == tree.end())
                tree.push_back(p.pid);
    unsigned long long ticks = 0;
    bool found_root = false;
    for (const auto& p : all)
        if (std::find(tree.begin(), tree.end(), p.pid) != tree.end()) {
            ticks += p.ticks;
            found_root = found_root || p.pid == root;
        }
    const long per_second = ::sysconf(_SC_CLK_TCK);
    if (!found_root || per_second <= 0)
        return std::nullopt;
    return std::chrono::nanoseconds(static_cast<long long>(ticks * (1000000000ULL / per_second)));
}

class PosixProcess final : public Process {
public:
    PosixProcess(pid_t pid, int out_fd, int err_fd, ConsoleMode mode)
        : m_pid(pid), m_out(out_fd), m_err(err_fd), m_mode(mode)
    {
        // Without a cancel pipe, reads poll the data pipe alone and close_pipes does nothing.
        if (::pipe(m_cancel) != 0) {
            m_cancel[0] = m_cancel[1] = -1;
        } else {
            ::fcntl(m_cancel[0], F_SETFD, FD_CLOEXEC);
            ::fcntl(m_cancel[1], F_SETFD, FD_CLOEXEC);
        }
    }

    ~PosixProcess() override
    {
        // Wakes readers, then waits without limit for a child whose exit is not yet collected, so
        // no zombie remains. The child is not killed here; a caller that wants it ended must do
        // that first.
        close_pipes();
        if (!m_exit)
            reap(false);
        for (int fd : {m_out, m_err, m_cancel[0], m_cancel[1]})
            if (fd >= 0)
                ::close(fd);
    }

    std::uint32_t pid() const override { return static_cast<std::uint32_t>(m_pid); }

    std::size_t read_stdout(char* buffer, std::size_t size) override { return read_from(m_out, buffer, size); }
    std::size_t read_stderr(char* buffer, std::size_t size) override { return read_from(m_err, buffer, size); }

    std::optional<std::uint32_t> wait(std::chrono::milliseconds timeout) override
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Checked before the deadline, so a timeout of zero still looks once.
            if (auto code = exit_code())
                return code;
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::optional<std::uint32_t> exit_code() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_exit)
            reap_locked(true);
        return m_exit;
    }

    void kill_tree() override
    {
        // Descendants can outlive the child, so the group is signalled even when m_exit is already
        // set.
        std::lock_guard lock(m_mutex);
        // The child leads its own process group, so the group is the tree.
        ::kill(-m_pid, SIGKILL);
        if (!m_exit)
            ::kill(m_pid, SIGKILL);
    }

    void terminate() override
    {
        std::lock_guard lock(m_mutex);
        // Once the child is reaped, its pid may be given to another process, so it must no longer
        // be signalled.
        if (!m_exit)
            ::kill(m_pid, SIGKILL);
    }

    void close_pipes() override
    {
        // The byte is never read back, so the cancel pipe stays readable and later reads return 0
        // as well. The data descriptors stay open until destruction, so a reader does not end up
        // on a reused number.
        if (m_cancel[1] >= 0 && !m_cancelled.exchange(true)) {
            char c = 1;
            [[maybe_unused]] auto n = ::write(m_cancel[1], &c, 1);
        }
    }

    ConsoleMode console_mode() const override { return m_mode; }

    std::optional<std::chrono::nanoseconds> tree_processor_time() override { return tree_processor_time_of(m_pid); }

private:
    std::size_t read_from(int fd, char* buffer, std::size_t size)
    {
        if (fd < 0)
            return 0;
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_cancel[0], POLLIN, 0}};
            int r = ::poll(fds, m_cancel[0] >= 0 ? 2 : 1, -1);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return 0;
            }
            // Cancelling takes priority over output that is still waiting in the pipe.
            if (m_cancel[0] >= 0 && (fds[1].revents & POLLIN))
                return 0;
            // A hang-up can arrive with data left in the pipe; read delivers that first and gives
            // 0 afterwards.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::read(fd, buffer, size);
                if (n < 0 && errno == EINTR)
                    continue;
                return n > 0 ? static_cast<std::size_t>(n) : 0;
            }
        }
    }

    void reap(bool nohang)
    {
        std::lock_guard lock(m_mutex);
        reap_locked(nohang);
    }

    // The caller must hold m_mutex and m_exit must be empty, because waitpid can collect a child
    // only once. With `nohang` and a running child, waitpid returns 0 and m_exit stays empty.
    void reap_locked(bool nohang)
    {
        int status = 0;
        pid_t r = ::waitpid(m_pid, &status, nohang ? WNOHANG : 0);
        if (r == m_pid) {
            if (WIFEXITED(status))
                m_exit = full_exit_code(m_pid, static_cast<std::uint32_t>(WEXITSTATUS(status)));
            else if (WIFSIGNALED(status))
                m_exit = 1;  // like TerminateProcess(…, 1)
        } else if (r < 0 && errno == ECHILD) {
            // There is no such child to collect, as when SIGCHLD is ignored. A fixed code lets
            // wait finish instead of polling until its deadline.
            m_exit = 1;
        }
    }

    pid_t m_pid;
    int m_out;
    int m_err;
    int m_cancel[2] = {-1, -1};
    std::atomic<bool> m_cancelled{false};
    ConsoleMode m_mode;
    // Also keeps the child from being reaped between the m_exit check and the kill that depends on
    // it.
    std::mutex m_mutex;
    std::optional<std::uint32_t> m_exit;
};

// -1 marks a descriptor that is not open, so close_all works after a partial setup. There is no
// destructor: each path must close the descriptors or hand them on.
struct SpawnFds {
    int out_read = -1, out_write = -1, err_read = -1, err_write = -1;
    void close_all()
    {
        for (int* fd : {&out_read, &out_write, &err_read, &err_write})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
};

bool make_pipe(int& r, int& w)
{
    int fds[2];
    // Set at creation, so a child started by another thread cannot inherit a write end and hold
    // back this pipe's end of stream.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    r = fds[0];
    w = fds[1];
    return true;
}

}  // namespace

void set_stdio_binary() {}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::string current_executable_path()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::vector<std::string> command_line_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string command_line_tail(int argc, char** argv)
{
    std::string tail;
    // Boundaries between arguments are lost: "a" and "b c" become "a b c".
    for (int i = 1; i < argc; ++i)
        tail += (i > 1 ? " " : "") + std::string(argv[i]);
    return tail;
}

std::string find_program(const std::string& name)
{
    if (name.empty())
        return {};
    // A name with a slash is a path and bypasses PATH.
    if (name.find('/') != std::string::npos)
        return is_executable_file(name) ? name : std::string{};
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With <= an empty last entry still counts: "/bin:" searches /bin and then the current folder.
    // After the last entry, start is size + 1 and the loop ends.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir + "/" + name;
        if (is_executable_file(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

std::string child_working_dir() { return "/"; }

std::string system_tool_path(const std::string& name) { return name; }

core::Expected<std::unique_ptr<Process>> start_process(const ProcessOptions& options)
{
    if (auto usable = check_launch(options); !usable)
        return usable.error();
    std::string exe = find_program(options.program);
    if (exe.empty()) {
        return core::Error{"The system cannot find the file specified: " + options.program};
    }
    SpawnFds fds;
    if ((options.stdout_mode == StreamMode::Pipe && !make_pipe(fds.out_read, fds.out_write)) ||
        (options.stderr_mode == StreamMode::Pipe && !make_pipe(fds.err_read, fds.err_write))) {
        fds.close_all();
        return core::Error{std::string("pipe: ") + std::strerror(errno)};
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    auto route = [&](StreamMode mode, int write_fd, int target) {
        if (mode == StreamMode::Pipe)
            posix_spawn_file_actions_adddup2(&actions, write_fd, target);
        else if (mode == StreamMode::Null)
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    };
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    route(options.stdout_mode, fds.out_write, 1);
    route(options.stderr_mode, fds.err_write, 2);
    posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);

    std::vector<std::string> argv_store;
    argv_store.push_back(options.program);
    argv_store.insert(argv_store.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    argv.reserve(argv_store.size() + 1);
    for (auto& a : argv_store)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                    [&](const auto& v) { return v.first == name; });
        if (!replaced)
            env_store.push_back(entry);
    }
    for (const auto& [name, value] : options.environment)
        if (!value.empty())
            env_store.push_back(name + "=" + value);
    std::vector<char*> envp;
    envp.reserve(env_store.size() + 1);
    for (auto& e : env_store)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (fds.out_write >= 0) {
        ::close(fds.out_write);
        fds.out_write = -1;
    }
    if (fds.err_write >= 0) {
        ::close(fds.err_write);
        fds.err_write = -1;
    }
    if (rc != 0) {
        fds.close_all();
        return core::Error{options.program + ": " + std::strerror(rc)};
    }
    return std::make_unique<PosixProcess>(pid, fds.out_read, fds.err_read, options.console);
}

core::Expected<void> start_detached(const ProcessOptions& options)
{
    ProcessOptions s = options;
    s.stdout_mode = StreamMode::Null;
    s.stderr_mode = StreamMode::Null;
    auto started = start_process(s);
    if (!started)
        return started.error();
    // Reap in the background so no zombie stays behind.
    std::thread([p = std::shared_ptr<Process>(std::move(started).value())] {
        while (!p->wait(std::chrono::hours(1))) {
        }
    }).detach();
    return {};
}

}  // namespace voradoriva::platform
