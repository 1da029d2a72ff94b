#include "../files.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace voradoriva::platform {

bool windows_file_exists(const std::string& path)
{
    const char* drives = std::getenv("VORADORIVA_DRIVES");
    if (!drives || !*drives || path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) ||
        path[1] != ':' || (path[2] != '\\' && path[2] != '/'))
        return false;
    std::string mapped = std::string(drives) + "/" +
                         static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    for (std::size_t i = 2; i < path.size(); ++i)
        mapped.push_back(path[i] == '\\' ? '/' : path[i]);
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(std::u8string(mapped.begin(), mapped.end())), ec);
}

}  // namespace voradoriva::platform
