#include "../process.h"
#include "../shell.h"
#include "../shell_record.h"

#include <iostream>

namespace voradoriva::platform {

bool shell_open(const std::string& target, std::string* error)
{
    if (bool ok = false; detail::record_shell_open(target, ok, error))
        return ok;
    ProcessOptions options;
    options.program = "xdg-open";
    options.working_dir = child_working_dir();
    options.args = {target};
    options.console = ConsoleMode::Visible;
    return start_detached(options, error);
}

void show_warning_message(const std::string& caption, const std::string& text)
{
    std::cerr << caption << "\n\n" << text << std::endl;
}

}  // namespace voradoriva::platform
