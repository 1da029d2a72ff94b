#include "process.h"

namespace voradoriva::platform {

// MSVCRT rules: backslashes are literal unless they precede a quote; then they
// are doubled, and the quote itself is escaped. Quoting is needed for blanks,
// tabs, quotes and the empty argument.
std::string quote_windows_argument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
            out.push_back('"');
        } else {
            out.append(backslashes, '\\');
            out.push_back(c);
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

std::string build_windows_command_line(const std::string& program, const std::vector<std::string>& args)
{
    // argv[0] is parsed by different rules: quotes only, no escapes.
    std::string line;
    if (program.find_first_of(" \t") != std::string::npos || program.empty())
        line = "\"" + program + "\"";
    else
        line = program;
    for (const auto& a : args) {
        line.push_back(' ');
        line += quote_windows_argument(a);
    }
    return line;
}

}  // namespace voradoriva::platform
