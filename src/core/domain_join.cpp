#include "domain_join.h"

#include "console_decode.h"
#include "file_io.h"
#include "logging.h"
#include "paths.h"
#include "platform/environment.h"
#include "platform/local_time.h"
#include "platform/registry.h"

#include <cstdio>
#include <mutex>

namespace voradoriva::core::domain_join {

namespace {

using std::chrono::system_clock;

// Held while log_step checks the folder and appends, so lines from several threads of this process
// do not mix.
std::mutex g_log_mutex;

// Rounds down explicitly because to_time_t may round either way: 23:59:59.9 must stay on the old
// day and not slip into the next day's log.
std::tm local_parts(system_clock::time_point when)
{
    return platform::local_time(system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when)));
}

// Plain ASCII ranges, independent of the locale. Bytes of UTF-8 letters such as umlauts match none
// of them, so such names are refused.
bool is_label_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_valid_label(std::string_view label)
{
    // The empty test must come first, since front() and back() are undefined on an empty view.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    for (char c : label)
        if (!is_label_char(c))
            return false;
    return true;
}

// Keeps just the first failure and warns in the general log once per run; later lines are still
// attempted, but their failures stay silent.
void note_log(DjoinRun& run, const std::string& message)
{
    if (std::error_code ec = log_step(message); ec && run.log_error.empty()) {
        run.log_error = ec.message();
        log_warning("Could not write the domain join log: " + run.log_error);
    }
}

std::string trimmed_output(const std::string& bytes) { return std::string(trim_text(decode_console_output(bytes))); }

std::string with_log_note(std::string text, const DjoinRun& run)
{
    if (!run.log_error.empty())
        text += "\nThe domain join log could not be written: " + run.log_error;
    return text;
}

// Prefers djoin's own words to the number: with output, the exit code is not shown; without it,
// code 5 reads "djoin failed with exit code 5."
StepStatus failure_status(const DjoinRun& run)
{
    if (!run.started)
        return {with_log_note("Error: " + run.error, run), false};
    return {with_log_note(run.output.empty() ? "djoin failed with exit code " + std::to_string(run.exit_code) + "."
                                             : run.output,
                          run),
            false};
}

}  // namespace

// "ab.example" is cut at the dot at index 2, the next search starts at 3, and two labels pass.
// "host" fails with one label, and an empty text fails on its first, empty label.
bool is_valid_fqdn(std::string_view domain)
{
    std::size_t labels = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos
                                                                                          : dot - start);
        if (!is_valid_label(label))
            return false;
        ++labels;
        if (dot == std::string_view::npos)
            break;
        // After a trailing dot this equals the length, which substr accepts; the resulting empty
        // label then fails the check.
        start = dot + 1;
    }
    return labels >= 2;
}

std::string log_file_path(system_clock::time_point when)
{
    const std::tm tm = local_parts(when);
    char name[48];
    // tm_year counts from 1900 and tm_mon from 0. A four-digit year gives 26 characters plus the
    // terminator, well within the buffer.
    std::snprintf(name, sizeof name, "domain_join_%04d-%02d-%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return join_path(log_dir(), name);
}

std::string format_log_line(const std::string& message, system_clock::time_point when)
{
    const std::tm tm = local_parts(when);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return to_crlf(stamp + message + "\n");
}

std::error_code log_step(const std::string& message)
{
    const auto now = system_clock::now();
    const std::string line = format_log_line(message, now);
    std::lock_guard lock(g_log_mutex);
    if (!ensure_directory(log_dir()))
        return std::make_error_code(std::errc::no_such_file_or_directory);
    return append_file(log_file_path(now), line);
}

std::string decode_console_output(std::optional<std::string_view> bytes) { return decode_plain_console_output(bytes); }

std::optional<std::string> get_pending_rename()
{
    auto value = platform::read_registry_value(platform::RegistryHive::LocalMachine, "SOFTWARE\\VoradoRiva",
                                               "NewHostName");
    // A value of another registry type counts as no pending rename, just like a missing or empty
    // one.
    if (!value || !value->is_string || value->data.empty())
        return std::nullopt;
    return value->data;
}

std::string get_current_computer_name()
{
    // Asked first because COMPUTERNAME keeps the old name until the reboot, while the join has to
    // use the name that will then be valid.
    if (auto pending = get_pending_rename())
        return *pending;
    if (auto name = platform::get_env("COMPUTERNAME"); name && !name->empty())
        return *name;
    return "Unknown";
}

platform::ProcessOptions provision_command(const std::string& domain, const std::string& machine,
                                           const std::string& organizational_unit, const std::string& save_path)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("djoin");
    options.working_dir = platform::child_working_dir();
    options.console = platform::ConsoleMode::HiddenConsole;
    options.args = {"/provision", "/domain", domain, "/machine", machine};
    if (!organizational_unit.empty())
        options.args.insert(options.args.end(), {"/machineou", organizational_unit});
    options.args.insert(options.args.end(), {"/savefile", save_path});
    return options;
}

platform::ProcessOptions apply_command(const std::string& load_path)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("djoin");
    options.working_dir = platform::child_working_dir();
    options.console = platform::ConsoleMode::HiddenConsole;
    auto system_root = platform::get_env("SystemRoot");
    options.args = {"/requestodj",
                    "/loadfile",
                    load_path,
                    "/windowspath",
                    system_root && !system_root->empty() ? *system_root : std::string("C:\\Windows"),
                    "/localos"};
    return options;
}

DjoinRun run_djoin(const platform::ProcessOptions& command, const std::string& intro, JoinStep work,
                   const JoinReport& report)
{
    DjoinRun run;
    note_log(run, intro);
    std::mutex report_mutex;
    auto tell = [&](JoinStep step, const std::string& line) {
        if (!report)
            return;
        std::lock_guard lock(report_mutex);
        report(step, line);
    };
    tell(JoinStep::starting, {});
    // djoin's lines name what it is doing; a line is shown once it is whole.
    std::string pending;
    platform::CaptureWatch watch;
    watch.started = [&] {
        run.step = work;
        tell(work, {});
    };
    watch.output = [&](bool from_stderr, std::string_view piece) {
        if (from_stderr || !report)
            return;
        pending.append(piece);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = trimmed_output(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (!line.empty())
                tell(work, line);
        }
    };
    const auto captured = platform::run_captured(command, std::nullopt, watch);
    if (!captured) {
        const std::string& why = captured.error().message;
        run.error = why.empty() ? "djoin could not be started" : why;
        note_log(run, "Error: " + run.error);
        return run;
    }
    run.started = true;
    run.exit_code = captured->exit_code;
    // The provisioning data goes to the save file only; djoin prints progress
    // and reasons, which the log may hold.
    const std::string out = trimmed_output(captured->out);
    const std::string err = trimmed_output(captured->err);
    run.output = out.empty() || err.empty() ? out + err : out + "\n" + err;
    note_log(run, run.output.empty() ? "(no output, exit code " + std::to_string(run.exit_code) + ")" : run.output);
    return run;
}

StepStatus generate_status(const DjoinRun& run, const std::string& save_path)
{
    if (run.started && run.exit_code == 0)
        return {with_log_note("Blob saved to " + save_path, run), true};
    return failure_status(run);
}

StepStatus apply_status(const DjoinRun& run)
{
    if (run.started && run.exit_code == 0)
        return {with_log_note("Offline domain join applied successfully.", run), true};
    return failure_status(run);
}

Expected<void> answer_reboot(bool restart)
{
    if (std::error_code ec = log_step(restart ? "User initiated system reboot after applying blob."
                                              : "User postponed reboot after applying blob."))
        log_warning("Could not write the domain join log: " + ec.message());
    if (!restart)
        return {};
    platform::ProcessOptions options;
    options.program = platform::system_tool("shutdown");
    options.working_dir = platform::child_working_dir();
    options.args = {"/r", "/t", "5"};
    options.console = platform::ConsoleMode::HiddenConsole;
    if (auto started = platform::start_detached(options); !started) {
        const std::string failure = started.error().message.empty() ? "shutdown could not be started"
                                                                    : started.error().message;
        log_warning("Could not start the reboot: " + failure);
        return Error{failure};
    }
    return {};
}

}  // namespace voradoriva::core::domain_join
