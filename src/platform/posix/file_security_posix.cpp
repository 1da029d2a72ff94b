#include "../environment.h"
#include "../file_security.h"
#include "../files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace voradoriva::platform {

namespace {
// Used for creating as well as for checking, so both follow a change made here.
constexpr mode_t kProtectedMode = 0755;
}

bool is_elevated() { return get_env("VORADORIVA_ELEVATED").value_or("") == "1"; }

bool is_protected_security_text(const std::string& text)
{
    unsigned uid = 0, mode = 0;
    char tail = 0;
    // The %c catches trailing text: "uid=0 mode=0755x" yields three fields and is refused. Empty
    // text yields no fields, so an unreadable path does not count as protected.
    return std::sscanf(text.c_str(), "uid=%u mode=%o%c", &uid, &mode, &tail) == 2 && uid == ::geteuid() &&
           mode == kProtectedMode;
}

bool has_protected_security(const std::string& path) { return is_protected_security_text(security_text(path)); }

std::string security_text(const std::string& path)
{
    struct stat st {};
    // lstat describes a link itself, so a link is not judged by its target.
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    char text[64];
    // The mask drops the file type but keeps the setuid, setgid and sticky bits: 0100755 prints as
    // 0755, while 04755 prints as 4755 and fails the check.
    std::snprintf(text, sizeof text, "uid=%u mode=%04o", static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

std::error_code replace_file(const std::string& source, const std::string& target)
{
    // Like ReplaceFileW: the replaced file's permissions stay.
    struct stat st {};
    // The mode must be read before the rename, which discards the old target. Without a target,
    // the source keeps its own mode.
    if (::stat(target.c_str(), &st) == 0)
        ::chmod(source.c_str(), st.st_mode & 07777);
    if (::rename(source.c_str(), target.c_str()) != 0)
        return std::error_code(errno, std::generic_category());
    return {};
}

NamedLock::NamedLock(const std::string& name, bool machine_wide)
{
    // For user 1000 the name "x" gives /tmp/x-1000.lock, or /tmp/x.lock when machine-wide.
    std::string path = "/tmp/" + name + (machine_wide ? "" : "-" + std::to_string(::getuid())) + ".lock";
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A signal can interrupt the blocking wait, so EINTR starts it again.
    if (m_fd >= 0)
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

NamedLock::~NamedLock()
{
    // Closing the descriptor releases the lock; the file stays for the next holder.
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace voradoriva::platform

namespace voradoriva::platform {
namespace {

namespace fs = std::filesystem;

core::Error fail(const std::string& path, int code) { return core::Error{path + ": " + std::strerror(code), code}; }

}  // namespace

core::Expected<void> create_protected_directory(const std::string& path)
{
    // Whatever is there goes first: a file, a link (not its target) or a whole folder.
    if (auto removed = remove_tree(path); !removed)
        return removed;
    if (::mkdir(path.c_str(), kProtectedMode) != 0 || ::chmod(path.c_str(), kProtectedMode) != 0)
        return fail(path, errno);
    return {};
}

core::Expected<void> write_protected_file(const std::string& path, const std::string& bytes)
{
    if (auto removed = remove_tree(path); !removed)
        return removed;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kProtectedMode);
    if (fd < 0 || ::fchmod(fd, kProtectedMode) != 0) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(path, code);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = errno;
            ::close(fd);
            return fail(path, code);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return fail(path, errno);
    return {};
}

}  // namespace voradoriva::platform
