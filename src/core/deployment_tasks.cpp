#include "deployment_tasks.h"

#include "console_decode.h"
#include "deployment_catalog.h"
#include "deployment_state.h"
#include "downloads.h"
#include "exit_codes.h"
#include "platform/system_info.h"
#include "resources.h"
#include "service_keys.h"
#include "task_runner.h"

#include <algorithm>
#include <unordered_set>

namespace voradoriva::core {

namespace {

// Only programs keep needs_locale and get the "program" category, which is what makes a run record
// them as installed. A tweak gets neither, whatever its entry says.
DeploymentTask task_from(const CatalogEntry& entry, bool program)
{
    return {.name = entry.name,
            .id = entry.id,
            .install_method = entry.type,
            .needs_locale = program && entry.needs_locale,
            .detached = entry.detached,
            .category = program ? "program" : ""};
}

std::string trimmed_output(const std::string& bytes) { return std::string(trim_text(decode_console_output(bytes))); }

}  // namespace

std::vector<DeploymentTask> collect_tasks(const std::vector<std::string>& checked_ids)
{
    // As a set it only answers whether an id is checked. The order comes from the tables, a
    // repeated id gives no second task, and an id in neither table is dropped without notice.
    const std::unordered_set<std::string> checked(checked_ids.begin(), checked_ids.end());
    std::vector<DeploymentTask> tasks;
    for (const auto* table : {&PROGRAMS(), &TWEAKS()})
        for (const auto& category : *table)
            for (const auto& entry : category.entries)
                if (checked.count(entry.id))
                    tasks.push_back(task_from(entry, table == &PROGRAMS()));
    return tasks;
}

std::vector<DeploymentTask> with_framing_tasks(const std::vector<DeploymentTask>& selection, bool restore_point)
{
    std::vector<DeploymentTask> tasks;
    tasks.reserve(selection.size() + 3);
    tasks.push_back(
        {.name = "Preparing Deployment", .id = R"(scripts\bat\prepareDeployment.bat)", .install_method = "bat"});
    if (restore_point && std::any_of(selection.begin(), selection.end(),
                                     [](const DeploymentTask& t) { return t.category != "program"; }))
        tasks.push_back({.name = "Creating restore point", .id = RESTORE_POINT_SCRIPT_ID, .install_method = "ps1"});
    tasks.insert(tasks.end(), selection.begin(), selection.end());
    tasks.push_back(
        {.name = "Finishing Deployment", .id = R"(scripts\bat\finishDeployment.bat)", .install_method = "bat"});
    return tasks;
}

std::optional<std::string> parse_restore_point(std::string_view output)
{
    std::string description;
    std::string sequence;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
            end = output.size();
        const std::string_view line = trim_text(output.substr(start, end - start));
        for (auto [prefix, target] : {std::pair<std::string_view, std::string*>{"Restore point: ", &description},
                                      std::pair<std::string_view, std::string*>{"Sequence number: ", &sequence}})
            if (line.substr(0, prefix.size()) == prefix)
                *target = std::string(trim_text(line.substr(prefix.size())));
        start = end + 1;
    }
    if (description.empty())
        return std::nullopt;
    const bool number = !sequence.empty() && sequence.find_first_not_of("0123456789") == std::string::npos;
    return number ? description + " (sequence " + sequence + ")" : description;
}

std::optional<std::string> get_system_locale_tag()
{
    std::string tag = platform::system_ui_locale();
    // An empty tag becomes "no value", so callers have one case to test for an unknown locale.
    if (tag.empty())
        return std::nullopt;
    return tag;
}

std::string get_locale_aware_winget_id(const std::string& base_id, const std::optional<std::string>& tag)
{
    if (!tag)
        return base_id;
    // The tag must match exactly, including case. A pair ("xx", "yy") turns the id "A.B" into
    // "A.B.yy" for tag "xx"; a tag that is not listed keeps the base id.
    for (const auto& [locale, suffix] : MOZILLA_LOCALE_SUFFIXES)
        if (*tag == locale)
            return base_id + "." + suffix;
    return base_id;
}

std::vector<std::string> resolve_taskbar_pin_targets()
{
    // The installed list spans earlier runs too, so programs from those are pinned again. Targets
    // follow catalogue order, not the order of installation, and one program may add several.
    const auto installed = load_installed_programs();
    std::vector<std::string> targets;
    for (const auto& category : PROGRAMS())
        for (const auto& entry : category.entries)
            if (!entry.pin_targets.empty() &&
                std::find(installed.begin(), installed.end(), entry.id) != installed.end())
                targets.insert(targets.end(), entry.pin_targets.begin(), entry.pin_targets.end());
    return targets;
}

std::string running_status_text(const std::string& install_method)
{
    if (install_method == "winget")
        return "Winget is installing...";
    if (install_method == "winget_uninstall")
        return "Winget is uninstalling...";
    if (install_method == "bat")
        return "Running Batch Script...";
    if (install_method == "ps1")
        return "Running PowerShell...";
    // Also the row's final text, since build_task_process returns nothing for the same words.
    return "Unknown install method";
}

std::optional<platform::ProcessOptions> build_task_process(const DeploymentTask& task, const std::string& package_id,
                                                           const std::vector<std::string>& pin_targets)
{
    platform::ProcessOptions options;
    options.working_dir = platform::child_working_dir();
    options.console = platform::ConsoleMode::HiddenConsole;
    options.use_job = true;  // so a skip ends installers the step started, too
    const std::string& method = task.install_method;
    if (method == "winget") {
        options.program = "winget";
        options.args = {"install",
                        "--id",
                        package_id,
                        "--silent",
                        "--disable-interactivity",
                        "--accept-package-agreements",
                        "--accept-source-agreements",
                        "--force"};
    } else if (method == "winget_uninstall") {
        options.program = "winget";
        options.args = {
            "uninstall", "--id", task.id, "--silent", "--disable-interactivity", "--accept-source-agreements",
            "--force"};
    } else if (method == "bat") {
        options.program = platform::system_tool("cmd.exe");
        options.args = {"/c", get_resource_path(task.id)};
        if (task.detached) {
            // Without pipes, whatever the script leaves running cannot hold the run up.
            options.stdout_mode = platform::StreamMode::Null;
            options.stderr_mode = platform::StreamMode::Null;
        }
    } else if (method == "ps1") {
        options.program = platform::system_tool("powershell.exe");
        options.args = {"-ExecutionPolicy", "Bypass", "-File", get_resource_path(task.id)};
        if (task.id == TASKBAR_PIN_SCRIPT_ID)
            options.args.insert(options.args.end(), pin_targets.begin(), pin_targets.end());
    } else {
        return std::nullopt;
    }
    // The scripts read the service keys from their environment; winget does
    // not get them. VORADORIVA_DOWNLOADS is where they put what they download from
    // the company server (empty when no safe folder could be made).
    if (method == "bat" || method == "ps1") {
        options.environment = service_key_environment();
        options.environment.emplace_back("VORADORIVA_DOWNLOADS", prepare_script_download_dir().value_or(""));
    }
    return options;
}

TaskJudgement judge_outcome(const DeploymentTask& task, const TaskOutcome& outcome)
{
    if (outcome.skipped)
        return {"skipped", "Skipped by user", std::nullopt};
    const bool missing_package = task.install_method == "winget_uninstall" &&
                                 outcome.returncode == WINGET_NO_PACKAGE_FOUND;
    if (outcome.returncode == 0 || missing_package) {
        TaskJudgement judgement{"success", missing_package ? "Already not installed" : "Completed", std::nullopt};
        std::string out = trimmed_output(outcome.stdout_bytes);
        if (outcome.stdout_truncated)
            out += "\n[output truncated]";
        if (!out.empty())
            judgement.log_text = "Output from " + task.name + ":\n" + out;
        return judgement;
    }
    std::string details;
    for (const auto* bytes : {&outcome.stdout_bytes, &outcome.stderr_bytes}) {
        std::string text = trimmed_output(*bytes);
        if (!text.empty())
            details += (details.empty() ? "" : "\n") + text;
    }
    std::string last_line = last_non_empty_line(details);
    if (outcome.stdout_truncated || outcome.stderr_truncated)
        details += "\n[output truncated]";
    return {"failed", "Error (Code: " + std::to_string(outcome.returncode) + ")",
            "Error in " + task.name + ": " + details, exit_code_note(outcome.returncode), std::move(last_line)};
}

std::string summary_text(const StatusCounts& counts)
{
    // The succeeded count is shown even when it is zero; the others appear only above zero. Counts
    // of 2, 0, 1 and 2 give "2 succeeded, 1 skipped, 2 not started (cancelled)."
    std::string text = std::to_string(counts.succeeded) + " succeeded";
    if (counts.failed > 0)
        text += ", " + std::to_string(counts.failed) + " failed";
    if (counts.skipped > 0)
        text += ", " + std::to_string(counts.skipped) + " skipped";
    if (counts.cancelled > 0)
        text += ", " + std::to_string(counts.cancelled) + " not started (cancelled)";
    return text + ".";
}

}  // namespace voradoriva::core
