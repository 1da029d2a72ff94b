#include "../process.h"
#include "../shell.h"
#include "../shell_record.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace voradoriva::platform {

core::Expected<void> shell_open(const std::string& target)
{
    if (auto recorded = detail::record_shell_open(target))
        return *recorded;
    ProcessOptions options;
    options.program = "xdg-open";
    options.working_dir = child_working_dir();
    options.args = {target};
    options.console = ConsoleMode::Visible;
    return start_detached(options);
}

core::Expected<void> restart_elevated(const std::vector<std::string>& args)
{
    const std::string self = current_executable_path();
    if (self.empty())
        return core::Error{"the program's own path is unknown"};
    if (const char* log = std::getenv("VORADORIVA_SHELL_LOG"); log && *log) {
        std::ofstream out(log, std::ios::app | std::ios::binary);
        out << "runas " << self;
        for (const auto& arg : args)
            out << " " << arg;
        out << "\n";
        if (!out)
            return core::Error{"cannot record the restart request"};
        return {};
    }
    ProcessOptions options;
    options.program = self;
    options.args = args;
    options.working_dir = std::filesystem::path(self).parent_path().string();
    options.console = ConsoleMode::Visible;
    options.environment = {{"VORADORIVA_ELEVATED", "1"}};
    return start_detached(options);
}

void show_warning_message(const std::string& caption, const std::string& text)
{
    std::cerr << caption << "\n\n" << text << std::endl;
}

}  // namespace voradoriva::platform
