#include "update_loop.h"

#include "console_decode.h"
#include "file_io.h"
#include "logging.h"
#include "paths.h"
#include "platform/environment.h"
#include "platform/file_security.h"
#include "platform/files.h"
#include "platform/process.h"
#include "resources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace voradoriva::core {

namespace {

namespace fs = std::filesystem;

// A failure that ends the set-up; its text is the set-up's message.
struct SetupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string program_to_copy()
{
    std::string program = update_loop_program_seam().get();
    return program.empty() ? platform::current_executable_path() : program;
}

platform::ProcessOptions powershell(const std::string& command)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("powershell");
    options.working_dir = platform::child_working_dir();
    options.args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", command};
    options.console = platform::ConsoleMode::NoWindow;
    return options;
}

// A line for cmd.exe: no AutoRun commands, no delayed expansion ("!" stays
// literal), and /s so that only the outer quotes are stripped. Paths are
// passed as variables and written "%NAME%" inside quotes: cmd expands them
// once and does not parse the result for & | ^ or % again.
platform::ProcessOptions through_cmd(const std::string& line,
                                     std::vector<std::pair<std::string, std::string>> variables)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("cmd.exe");
    options.working_dir = platform::child_working_dir();
    options.args = {"/d", "/v:off", "/s", "/c", "\"" + line + "\""};
    options.raw_command_line = true;
    options.environment = std::move(variables);
    return options;
}

std::string command_text(const platform::ProcessOptions& options)
{
    std::string text = options.program;
    if (options.raw_command_line) {
        for (const auto& a : options.args)
            text += " " + a;
        return text;
    }
    return platform::build_windows_command_line(options.program, options.args);
}

std::string exit_description(const platform::ProcessOptions& options, const platform::CapturedRun& run)
{
    std::string text = "Command '" + command_text(options) + "' returned exit code " + std::to_string(run.exit_code);
    const std::string output(trim_text(decode_console_output(run.out + run.err)));
    if (!output.empty())
        text += ": " + output;
    return text;
}

// Runs to the end without a time limit; a command that cannot be started
// ends the set-up.
platform::CapturedRun run_step(const platform::ProcessOptions& options)
{
    auto run = platform::run_captured(options);
    if (!run)
        throw SetupFailure("Could not start '" + command_text(options) + "': " + run.error().message);
    return std::move(run).value();
}

void run_required(const platform::ProcessOptions& options)
{
    if (auto run = run_step(options); run.exit_code != 0)
        throw SetupFailure(exit_description(options, run));
}

void check(const std::error_code& ec, const std::string& what)
{
    if (ec)
        throw SetupFailure(what + ": " + ec.message());
}

void keep_time(const std::string& from, const std::string& to)
{
    std::error_code ec;
    const auto stamp = fs::last_write_time(to_path(from), ec);
    if (!ec)
        fs::last_write_time(to_path(to), stamp, ec);
    check(ec, "Could not keep the time stamp of " + to);
}

// Replaces `to` with a copy of `from` that keeps its modification time.
void copy_keeping_time(const std::string& from, const std::string& to)
{
    // The old file goes first: the MinGW runtime's copy_file refuses to
    // overwrite ("File exists") even when told to.
    std::error_code ec;
    fs::remove(to_path(to), ec);
    check(ec, "Could not replace " + to);
    fs::copy_file(to_path(from), to_path(to), ec);
    check(ec, "Could not copy " + from + " to " + to);
    keep_time(from, to);
}

std::string lower_name(const fs::path& name)
{
    std::string text = to_utf8(name);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A program folder beyond these is not one of ours (say the Downloads folder
// the program was started from): the set-up fails rather than copy it.
constexpr std::uintmax_t MAX_PROGRAM_FOLDER_BYTES = std::uintmax_t{2} << 30;
constexpr std::size_t MAX_PROGRAM_FOLDER_ENTRIES = 5000;

struct FolderEntry {
    fs::path relative;
    bool directory = false;
};

// Everything in `source`, folders before what they hold. Links and junctions
// are left out, never followed, and so is `skip` (the loop's own folder, for
// a program that lies above it).
std::vector<FolderEntry> folder_entries(const fs::path& source, const fs::path& skip)
{
    std::vector<FolderEntry> entries;
    std::uintmax_t bytes = 0;
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path relative = pending.back();
        pending.pop_back();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(source / relative, ec)) {
            std::error_code same;
            if (platform::is_link_or_junction(to_utf8(entry.path())) || fs::equivalent(entry.path(), skip, same))
                continue;
            const fs::path inside = relative / entry.path().filename();
            std::error_code kind;
            if (entry.is_directory(kind)) {
                entries.push_back({inside, true});
                pending.push_back(inside);
            } else if (entry.is_regular_file(kind)) {
                bytes += entry.file_size(kind);
                entries.push_back({inside, false});
            }
            if (entries.size() > MAX_PROGRAM_FOLDER_ENTRIES || bytes > MAX_PROGRAM_FOLDER_BYTES)
                throw SetupFailure("The program's folder " + to_utf8(source) +
                                   " holds more than the program; start VoradoRiva from a folder of its own");
        }
        check(ec, "Could not read " + to_utf8(source / relative));
    }
    return entries;
}

// The loop restarts the program from a copy of its whole folder: the
// executable, the media module and whatever libraries the build ships beside
// it, which Windows loads from the program's own folder.
void copy_program_folder(const std::string& program, const UpdateLoopPaths& paths)
{
    const fs::path exe = to_path(program);
    const fs::path source = exe.parent_path();
    const fs::path target = to_path(paths.program_dir);
    std::error_code ec;
    fs::create_directory(target, ec);
    check(ec, "Could not create " + paths.program_dir);
    const std::string exe_name = lower_name(exe.filename());
    const std::string copy_name = lower_name(to_path(paths.program_copy).filename());
    for (const auto& entry : folder_entries(source, to_path(paths.private_dir))) {
        const fs::path to = target / entry.relative;
        if (entry.directory) {
            fs::create_directory(to, ec);
            check(ec, "Could not create " + to_utf8(to));
            continue;
        }
        // The program itself goes last, under the name the loop script starts.
        const bool top = !entry.relative.has_parent_path();
        if (top && (lower_name(entry.relative) == exe_name || lower_name(entry.relative) == copy_name))
            continue;
        fs::copy_file(source / entry.relative, to, ec);
        check(ec, "Could not copy " + to_utf8(source / entry.relative) + " to " + to_utf8(to));
    }
    copy_keeping_time(program, paths.program_copy);
}

void clear_folder_except(const std::string& dir, const std::string& keep)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(to_path(dir), ec)) {
        std::error_code same;
        if (fs::equivalent(entry.path(), to_path(keep), same))
            continue;
        if (auto removed = platform::remove_tree(to_utf8(entry.path())); !removed)
            throw SetupFailure("Could not delete " + removed.error().message);
    }
    check(ec, "Could not clear " + dir);
}

// The loop script runs elevated from a folder that users may write: it is
// created anew, owned by the administrators, and so is its private folder
// with the program copy it restarts.
void install_loop_files(const UpdateLoopPaths& paths)
{
    auto script = read_file(paths.loop_script);
    if (!script)
        throw SetupFailure("Could not read " + paths.loop_script);
    if (auto written = platform::write_protected_file(paths.installed_loop, *script); !written)
        throw SetupFailure("Could not install the loop script: " + written.error().message);
    keep_time(paths.loop_script, paths.installed_loop);
    std::error_code ec;

    const std::string program = program_to_copy();
    if (program.empty())
        throw SetupFailure("Could not find the running program's file");
    if (fs::equivalent(to_path(program), to_path(paths.program_copy), ec)) {
        // Started by an earlier loop from its copy, which cannot be deleted
        // while it runs: that folder is ours already, only its data goes.
        clear_folder_except(paths.private_dir, paths.program_dir);
        return;
    }
    if (auto made = platform::create_protected_directory(paths.private_dir); !made)
        throw SetupFailure("Could not create the loop's folder: " + made.error().message);
    copy_program_folder(program, paths);
}

}  // namespace

platform::Seam<std::string>& update_loop_program_seam()
{
    static platform::Seam<std::string> seam;
    return seam;
}

UpdateLoopPaths update_loop_paths(const std::string& desktop_dir)
{
    UpdateLoopPaths p;
    p.prepare_script = get_resource_path("scripts/bat/prepare_system.bat");
    p.loop_script = get_resource_path("scripts/bat/runUpdates.bat");
    p.stop_script = get_resource_path("scripts/bat/stopUpdateLoop.bat");
    p.loop_dir = machine_data_dir();
    p.installed_loop = join_path(p.loop_dir, "runUpdates.bat");
    p.stop_flag = join_path(p.loop_dir, "stop.flag");
    p.private_dir = join_path(p.loop_dir, "UpdateLoop");
    p.program_dir = join_path(p.private_dir, "App");
    p.program_copy = join_path(p.program_dir, "VoradoRiva.exe");
    p.installed_stop = join_path(desktop_dir, "stopUpdateLoop.bat");
    return p;
}

std::string find_desktop_folder()
{
    const auto run = platform::run_captured(powershell("[Environment]::GetFolderPath('Desktop')"));
    if (run && run->exit_code == 0) {
        std::string folder(trim_text(decode_console_output(run->out)));
        if (!folder.empty())
            return folder;
    }
    return join_path(platform::home_dir(), "Desktop");
}

bool run_preparation()
{
    const std::string script = update_loop_paths({}).prepare_script;
    auto options = through_cmd("\"%VR_PREPARE_SCRIPT%\"", {{"VR_PREPARE_SCRIPT", script}});
    options.console = platform::ConsoleMode::OwnConsole;
    auto run = platform::run_captured(options);
    if (!run)
        throw std::runtime_error("Could not start '" + command_text(options) + "': " + run.error().message);
    if (run->exit_code == 0) {
        log_info("System preparation completed successfully.");
        return true;
    }
    log_error("Error during system preparation: " + exit_description(options, *run));
    return false;
}

std::pair<bool, std::string> run_update_loop_setup(const UpdateLoopReport& report)
{
    UpdateLoopStep current = UpdateLoopStep::loop_script;
    auto begin = [&](UpdateLoopStep step) {
        current = step;
        if (report)
            report(step, StepOutcome::running);
    };
    auto end = [&](bool ok) {
        if (report)
            report(current, ok ? StepOutcome::done : StepOutcome::failed);
    };
    auto failed = [&](const std::string& message) {
        end(false);
        log_warning("Windows Update loop set-up failed: " + message);
        return std::make_pair(false, message);
    };

    begin(UpdateLoopStep::loop_script);
    const UpdateLoopPaths paths = update_loop_paths(find_desktop_folder());
    std::error_code ec;
    if (!fs::is_regular_file(to_path(paths.loop_script), ec)) {
        end(false);
        return {false, "Source BAT not found"};
    }
    try {
        if (auto made = ensure_directory(paths.loop_dir); !made)
            throw SetupFailure("Could not create " + paths.loop_dir + ": " + made.error().message);
        fs::remove(to_path(paths.stop_flag), ec);
        check(ec, "Could not delete " + paths.stop_flag);
        install_loop_files(paths);
        copy_keeping_time(paths.stop_script, paths.installed_stop);
        end(true);

        begin(UpdateLoopStep::preparation);
        end(run_preparation());

        begin(UpdateLoopStep::modules);
        const bool provider =
            run_step(powershell("if (!(Get-PackageProvider -Name NuGet -ListAvailable -ErrorAction SilentlyContinue)) "
                                "{ Install-PackageProvider -Name NuGet -Force }"))
                .exit_code == 0;
        const bool module =
            run_step(powershell(
                         "if (!(Get-Module -ListAvailable PSWindowsUpdate)) { Install-Module PSWindowsUpdate -Force }"))
                .exit_code == 0;
        end(provider && module);

        begin(UpdateLoopStep::scheduled_task);
        platform::ProcessOptions schtasks;
        schtasks.program = platform::system_tool("schtasks");
        schtasks.working_dir = platform::child_working_dir();
        schtasks.args = {"/create", "/tn",     TASK_NAME, "/tr",     "\"" + paths.installed_loop + "\"",
                         "/sc",     "onlogon", "/rl",     "highest", "/f"};
        schtasks.console = platform::ConsoleMode::NoWindow;
        run_required(schtasks);
        run_required(powershell(std::string("$t = Get-ScheduledTask -TaskName '") + TASK_NAME +
                                "'; $t.Settings.DisallowStartIfOnBatteries = $false; "
                                "$t.Settings.StopIfGoingOnBatteries = $false; Set-ScheduledTask -InputObject $t | "
                                "Out-Null"));
        end(true);

        // `start` gives the loop a console window of its own; not awaited.
        begin(UpdateLoopStep::start);
        auto start = through_cmd("start \"\" \"%VR_LOOP_SCRIPT%\"", {{"VR_LOOP_SCRIPT", paths.installed_loop}});
        start.console = platform::ConsoleMode::NoWindow;
        if (auto started = platform::start_detached(start); !started)
            throw SetupFailure("Could not start '" + command_text(start) + "': " + started.error().message);
        end(true);
    } catch (const SetupFailure& failure) {
        return failed(failure.what());
    } catch (const std::exception& e) {
        // The preparation could not start, or memory ran out.
        return failed(e.what());
    }
    log_info("Windows Update loop set up; the loop has started.");
    return {true, "Success"};
}

}  // namespace voradoriva::core
