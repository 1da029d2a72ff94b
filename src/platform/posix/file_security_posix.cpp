#include "../file_security.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace voradoriva::platform {
namespace {

namespace fs = std::filesystem;

bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

// Removes a file, a link (not its target) or a whole folder.
bool remove_existing(const std::string& path, std::string* error)
{
    std::error_code ec;
    fs::remove_all(fs::u8path(path), ec);   // never follows links
    return !ec || fail(error, path + ": " + ec.message());
}

}  // namespace

bool create_protected_directory(const std::string& path, std::string* error)
{
    if (!remove_existing(path, error))
        return false;
    if (::mkdir(path.c_str(), 0755) != 0)
        return fail(error, path + ": " + std::strerror(errno));
    return true;
}

bool write_protected_file(const std::string& path, const std::string& bytes, std::string* error)
{
    if (!remove_existing(path, error))
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (fd < 0)
        return fail(error, path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            return fail(error, path + ": " + why);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return fail(error, path + ": " + std::strerror(errno));
    return true;
}

std::optional<std::string> read_security_descriptor(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    char buf[32];
    std::snprintf(buf, sizeof buf, "mode:%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string(buf);
}

}  // namespace voradoriva::platform
