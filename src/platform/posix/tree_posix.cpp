#include "../file_security.h"
#include "../files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace voradoriva::platform {

namespace {

void note(std::string& first_error, const std::string& path, int code)
{
    if (first_error.empty())
        first_error = path + ": " + std::strerror(code);
}

// A walk's outcome: success unless an entry noted an error.
core::Expected<void> as_result(const std::string& first_error)
{
    if (first_error.empty())
        return {};
    return core::Error{first_error};
}

// The names in an open folder, read before anything in it changes.
std::vector<std::string> names_in(int dir_fd)
{
    std::vector<std::string> names;
    int fd = ::dup(dir_fd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// Opens a folder relative to its parent, never through a link.
int open_folder_at(int parent_fd, const char* name)
{
    return ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void remove_at(int parent_fd, const std::string& name, const std::string& shown, std::string& first_error)
{
    struct stat st {};
    if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            note(first_error, shown, errno);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        int fd = open_folder_at(parent_fd, name.c_str());
        if (fd < 0) {
            note(first_error, shown, errno);
            return;
        }
        for (const std::string& child : names_in(fd))
            remove_at(fd, child, std::string(shown).append("/").append(child), first_error);
        ::close(fd);
    }
    if (::unlinkat(parent_fd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        note(first_error, shown, errno);
}

void take_over_at(int parent_fd, const std::string& name, const std::string& shown, std::string& first_error)
{
    struct stat st {};
    if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            note(first_error, shown, errno);
        return;
    }
    const bool directory = S_ISDIR(st.st_mode);
    if (!directory && (S_ISLNK(st.st_mode) || st.st_nlink > 1 || !S_ISREG(st.st_mode))) {
        if (::unlinkat(parent_fd, name.c_str(), 0) != 0 && errno != ENOENT)
            note(first_error, shown, errno);
        return;
    }
    int fd = directory ? open_folder_at(parent_fd, name.c_str())
                       : ::openat(parent_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        note(first_error, shown, errno);
        return;
    }
    if (::fchown(fd, ::geteuid(), ::getegid()) != 0 || ::fchmod(fd, directory ? 0755 : 0644) != 0)
        note(first_error, shown, errno);
    else if (directory)
        for (const std::string& child : names_in(fd))
            take_over_at(fd, child, std::string(shown).append("/").append(child), first_error);
    ::close(fd);
}

// The folder that holds `path` and the last name in it.
bool split(std::string path, std::string& parent, std::string& name)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return !name.empty() && name != "." && name != ".." && name != "/";
}

}  // namespace

core::Expected<void> remove_tree(const std::string& path)
{
    std::string parent, name, first_error;
    if (split(path, parent, name)) {
        int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent_fd >= 0) {
            remove_at(parent_fd, name, path, first_error);
            ::close(parent_fd);
        } else if (errno != ENOENT) {
            note(first_error, parent, errno);
        }
    } else if (!path.empty()) {
        first_error = path + ": not a removable path";
    }
    return as_result(first_error);
}

OwnerState directory_owner_state(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? OwnerState::Missing : OwnerState::Foreign;
    if (!S_ISDIR(st.st_mode))
        return OwnerState::Foreign;
    return st.st_uid == 0 || st.st_uid == ::geteuid() ? OwnerState::Trusted : OwnerState::Foreign;
}

core::Expected<void> take_over_directory(const std::string& path)
{
    std::string parent, name, first_error;
    if (!split(path, parent, name))
        return core::Error{path + ": not a folder path"};
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        // A link or a file in the folder's own place: it goes, the folder is made anew.
        if (::unlink(path.c_str()) != 0 || ::mkdir(path.c_str(), 0755) != 0)
            note(first_error, path, errno);
    }
    int parent_fd = first_error.empty() ? ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (first_error.empty() && parent_fd < 0)
        note(first_error, parent, errno);
    if (parent_fd >= 0) {
        take_over_at(parent_fd, name, path, first_error);
        ::close(parent_fd);
    }
    return as_result(first_error);
}

}  // namespace voradoriva::platform
