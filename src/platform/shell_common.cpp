/*
 * Appends each target as a line to the log named in the environment; an empty name counts as
 * unset.
 */
#include "shell_record.h"

#include "environment.h"

#include <filesystem>
#include <fstream>

namespace voradoriva::platform::detail {

std::optional<core::Expected<void>> record_shell_open(const std::string& target)
{
    const std::string log = get_env("VORADORIVA_SHELL_LOG").value_or("");
    if (log.empty())
        return std::nullopt;
    // The u8string makes the path constructor take the bytes as UTF-8 on every platform.
    std::ofstream out(std::filesystem::path(std::u8string(log.begin(), log.end())), std::ios::app | std::ios::binary);
    out << target << "\n";
    if (!out)
        return core::Expected<void>(core::Error{"cannot record the open request"});
    return core::Expected<void>();
}

}  // namespace voradoriva::platform::detail
