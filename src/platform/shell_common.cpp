#include "shell_record.h"

#include "environment.h"

#include <filesystem>
#include <fstream>

namespace voradoriva::platform::detail {

bool record_shell_open(const std::string& target, bool& ok, std::string* error)
{
    const std::string log = get_env("VORADORIVA_SHELL_LOG").value_or("");
    if (log.empty())
        return false;
    std::ofstream out(std::filesystem::path(std::u8string(log.begin(), log.end())), std::ios::app | std::ios::binary);
    out << target << "\n";
    ok = static_cast<bool>(out);
    if (!ok && error)
        *error = "cannot record the open request";
    return true;
}

}  // namespace voradoriva::platform::detail
