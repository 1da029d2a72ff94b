#pragma once

#include "platform/process.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voradoriva::core {

struct TaskOutcome;

// One step of a run as the selection hands it over.
struct DeploymentTask {
    std::string name{};
    std::string id{};
    std::string install_method{};  // the catalogue entry's type
    bool needs_locale = false;
    bool detached = false;
    std::string category{};  // "program" for programs, empty otherwise
};

inline const std::string TASKBAR_PIN_SCRIPT_ID = R"(scripts\ps1\setTaskbarPrograms.ps1)";
constexpr std::uint32_t WINGET_NO_PACKAGE_FOUND = 0x8A150014u;  // 2316632084
inline const std::array<std::pair<const char*, const char*>, 6> MOZILLA_LOCALE_SUFFIXES = {{
    {"de-DE", "de"},
    {"de-AT", "de"},
    {"de-CH", "de"},
    {"de-LI", "de"},
    {"it-IT", "it"},
    {"it-CH", "it"},
}};

// Checked programs in catalogue order, then checked tweaks; every catalogue
// entry whose id is checked contributes one record.
std::vector<DeploymentTask> collect_tasks(const std::vector<std::string>& checked_ids);

inline constexpr const char* RESTORE_POINT_SCRIPT_ID = R"(scripts\ps1\createRestorePoint.ps1)";

// The preparation script before the selection and the finishing script after
// it; with `restore_point` and at least one tweak selected, "Creating restore
// point" right after the preparation.
std::vector<DeploymentTask> with_framing_tasks(const std::vector<DeploymentTask>& selection,
                                               bool restore_point = false);

// The restore point script's "Restore point: ..." and "Sequence number: N"
// lines as "{description} (sequence N)"; nothing without a description.
std::optional<std::string> parse_restore_point(std::string_view output);

// The system's default UI language as a locale name ("de-AT"), or nothing.
std::optional<std::string> get_system_locale_tag();
std::string get_locale_aware_winget_id(const std::string& base_id, const std::optional<std::string>& tag);

// Pin targets of every catalogue program in the installed history, in
// catalogue order.
std::vector<std::string> resolve_taskbar_pin_targets();

// The child of a task, or nothing for an unknown install method.
std::optional<platform::ProcessOptions> build_task_process(const DeploymentTask& task, const std::string& package_id,
                                                           const std::vector<std::string>& pin_targets);
// The row's text while the child runs.
std::string running_status_text(const std::string& install_method);

// A task's verdict from its child's outcome.
struct TaskJudgement {
    std::string status;                   // "success", "failed", "skipped"
    std::string status_text;              // "Completed", "Already not installed", "Skipped by user", "Error (Code: N)"
    std::optional<std::string> log_text;  // "Output from ..." / "Error in ..."
    // For a failure: the documented name and meaning of its code (empty when
    // unknown), and the last non-empty line of its output.
    std::string code_note{};
    std::string last_output_line{};
};
TaskJudgement judge_outcome(const DeploymentTask& task, const TaskOutcome& outcome);

struct StatusCounts {
    std::size_t succeeded = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t cancelled = 0;
};
// "5 succeeded, 1 failed." (zero counts other than success are left out)
std::string summary_text(const StatusCounts& counts);

}  // namespace voradoriva::core
