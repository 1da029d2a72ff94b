#include "../file_security.h"
#include "../environment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace voradoriva::platform {

// Stand-in: "administrators only" is a folder owned by this user that no one
// else may write (0755).
namespace {
constexpr mode_t kAdminOnlyMode = 0755;
}

bool is_elevated() { return get_env("VORADORIVA_ELEVATED").value_or("") == "1"; }

bool create_admin_only_directory(const std::string& path, std::string* error)
{
    if (::mkdir(path.c_str(), kAdminOnlyMode) != 0 || ::chmod(path.c_str(), kAdminOnlyMode) != 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    return true;
}

bool has_admin_only_security(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == kAdminOnlyMode;
}

std::string security_text(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "uid=%u mode=%04o", static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

std::error_code replace_file(const std::string& source, const std::string& target)
{
    // Like ReplaceFileW: the replaced file's permissions stay.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        ::chmod(source.c_str(), st.st_mode & 07777);
    if (::rename(source.c_str(), target.c_str()) != 0)
        return std::error_code(errno, std::generic_category());
    return {};
}

NamedLock::NamedLock(const std::string& name, bool machine_wide)
{
    std::string path = "/tmp/" + name + (machine_wide ? "" : "-" + std::to_string(::getuid())) + ".lock";
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0)
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

NamedLock::~NamedLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace voradoriva::platform
