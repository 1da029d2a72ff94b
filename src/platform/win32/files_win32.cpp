#include "../files.h"
#include "win32_util.h"

namespace voradoriva::platform {

bool windows_file_exists(const std::string& path)
{
    if (path.empty())
        return false;
    DWORD attributes = ::GetFileAttributesW(win32::to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace voradoriva::platform
