#include "../single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace voradoriva::platform {

// An flock dies with the process, like the kernel mutex on Windows; the lock
// file itself may stay, which is harmless because only the lock counts.
bool acquire_single_instance_lock(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = runtime && *runtime ? runtime : "/tmp";
    std::string path = dir + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;  // like any other failure of the mutex: no other instance
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;  // fd intentionally kept open for the life of the process
}

}  // namespace voradoriva::platform
