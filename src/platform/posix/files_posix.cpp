#include "../files.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace voradoriva::platform {

std::string sha256_hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr))
        return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0x3f becomes "3f".
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

core::Expected<void> write_file_synced(const std::string& path, std::string_view bytes)
{
    auto fail = [&](const char* what) {
        return core::Error{std::string(what) + " " + path + ": " + std::strerror(errno), errno};
    };
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0)
        return fail("cannot create");
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            auto error = fail("cannot write");
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        auto error = fail("cannot flush");
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0)
        return fail("cannot close");
    return {};
}

}  // namespace voradoriva::platform

namespace voradoriva::platform {

bool windows_file_exists(const std::string& path)
{
    const char* drives = std::getenv("VORADORIVA_DRIVES");
    // The length test comes first because the later tests index up to path[2]. A drive-relative
    // path such as "C:x" is refused.
    if (!drives || !*drives || path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) ||
        path[1] != ':' || (path[2] != '\\' && path[2] != '/'))
        return false;
    std::string mapped = std::string(drives) + "/" +
                         static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    // Starting at 2 skips the colon but keeps the separator: with drives at /d, "c:\a\b.txt"
    // becomes "/d/C/a/b.txt".
    for (std::size_t i = 2; i < path.size(); ++i)
        mapped.push_back(path[i] == '\\' ? '/' : path[i]);
    std::error_code ec;
    // The bytes are taken as UTF-8, and `ec` turns lookup errors into false instead of an
    // exception.
    return std::filesystem::is_regular_file(std::filesystem::path(std::u8string(mapped.begin(), mapped.end())), ec);
}

bool is_link_or_junction(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

}  // namespace voradoriva::platform
