#pragma once

#include "platform/seam.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace voradoriva::core {

// The resume record of a run: every task in run order with its status word
// ("pending", "success", "failed", "skipped", "cancelled").
struct DeploymentStateTask {
    std::string id;
    std::string name;
    std::string status;
};

struct DeploymentState {
    std::string started_at;  // local ISO 8601, informational
    bool finished = false;
    std::vector<DeploymentStateTask> tasks;
};

struct StateTaskInput {
    std::string id;
    std::string name;
};

std::string state_dir();                // the machine-wide data folder
std::string state_file_path();          // deployment_state.json
std::string installed_programs_path();  // installed_programs.json

// Every write replaces the whole file atomically and swallows failures: a run
// never stops because its resume record could not be written.
DeploymentState start_state(const std::vector<StateTaskInput>& tasks);
void update_task_status(DeploymentState& state, const std::string& task_id, const std::string& status);
void mark_finished(DeploymentState& state);
// Nothing when the file is missing, unreadable, torn or of another shape.
std::optional<DeploymentState> load_state();
void clear_state();

// What a stored run leaves to resume, finished or not: the ids of its tasks
// that did not succeed, and the counts the question names. Nothing when every
// task succeeded.
struct ResumeOffer {
    std::set<std::string> ids;
    int done = 0;
    int total = 0;
    int remaining = 0;
};
std::optional<ResumeOffer> resume_offer(const DeploymentState& state);

// The history of programs this application installed; only grows.
void record_installed_program(const std::string& program_id);
std::vector<std::string> load_installed_programs();  // empty when unreadable

// 2-space JSON, members in file order, \u escapes, CR LF.
std::string serialize_state(const DeploymentState& state);
std::string serialize_installed_programs(const std::vector<std::string>& ids);
std::optional<DeploymentState> parse_state(const std::string& text);

// The function that replaces a state file's content: the atomic write unless
// a test puts in a fake.
using StateWriter = std::function<std::error_code(const std::string& path, const std::string& bytes)>;
platform::Seam<StateWriter>& state_writer_seam();

}  // namespace voradoriva::core
