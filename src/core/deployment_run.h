#pragma once

#include "deployment_report.h"
#include "deployment_state.h"
#include "deployment_tasks.h"
#include "step_log.h"
#include "task_runner.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace voradoriva::core {

// How a task ended, for its row.
struct TaskResult {
    std::string status;        // "success", "failed", "skipped"
    std::string status_text;   // "Completed", "Already not installed", "Skipped by user", "Error (Code: N)",
                               // "Launch failed: ...", "Unknown install method"
    std::string elapsed_text;  // "12.3s"; empty when no child ran
    // A failure's documented code name and meaning, and its last output line (either may be empty).
    std::string code_note{};
    std::string last_output_line{};
    std::string output_tail{};  // the last lines of its output, for the report
};

// A task that failed or was skipped, for the end of the run.
struct TaskIssue {
    std::string id;
    std::string name;
    std::string status;       // "failed" or "skipped"
    std::string status_text;  // "Error (Code: 1603)", "Skipped by user", ...
    std::string code_note;    // the code's name and meaning, or empty
};

// One line per issue, "{name}: {status text} ({code name})", at most
// `max_lines`, then "and N more".
std::vector<std::string> issue_lines(const std::vector<TaskIssue>& issues, std::size_t max_lines = 8);

struct RunSummary {
    std::string text;  // "5 succeeded, 1 failed."
    bool cancelled = false;
    StatusCounts counts;
    // The failed and skipped tasks in run order.
    std::vector<TaskIssue> issues{};
    // The first failure to write the step log, if any; the run itself went on.
    std::optional<std::string> step_log_error;
    // The run's report page, empty when it could not be written.
    std::string report_path{};
};

// What the progress screen hears. Every call comes from the engine thread; an
// implementation hands it to the UI thread. Task indexes count the framing
// scripts (0 is "Preparing Deployment").
class DeploymentObserver {
public:
    virtual ~DeploymentObserver() = default;
    // The whole list, framing scripts included: build the screen, "0 / {total} completed".
    virtual void on_run_started(const std::vector<DeploymentTask>& /*tasks*/) {}
    // Add the task's row: "Starting...", an output panel unless `task.detached`.
    virtual void on_task_started(std::size_t /*index*/, const DeploymentTask& /*task*/) {}
    virtual void on_task_status_text(std::size_t /*index*/, const std::string& /*text*/) {}
    // Skip is possible only while a child is supervised (a task's, or winget's
    // source refresh).
    virtual void on_skip_enabled(bool /*enabled*/) {}
    // Once a second: elapsed "12s", and the new tail when the output grew; at
    // the end of the step the final "12.3s", with the tail if it grew since.
    virtual void on_task_output(std::size_t /*index*/, const std::string& /*elapsed*/,
                                const std::optional<std::string>& /*tail*/)
    {
    }
    virtual void on_task_finished(std::size_t /*index*/, const TaskResult& /*result*/) {}
    virtual void on_progress(std::size_t /*finished*/, std::size_t /*total*/) {}
    // Normal end or cancellation: hide Skip and Cancel, show the reboot question.
    virtual void on_run_finished(const RunSummary& /*summary*/) {}
    // The loop failed; the resume state stays unfinished. Show the crash dialog.
    virtual void on_run_crashed(const std::string& /*error*/) {}
    // The selection was empty: nothing ran, no dialog.
    virtual void on_run_empty() {}
    // No restore point could be made: ask "Continue without a restore point?"
    // and pass the answer to DeploymentRun::answer_restore_point_question. The
    // run waits for it (or for a cancel).
    virtual void on_restore_point_failed(const std::string& /*reason*/) {}
};

// Sends a file to the company storage; the result is not looked at, so a
// function returning bool or (ok, message) fits as well.
using SessionLogUploader =
    std::function<void(const std::string& category, const std::string& filename, const std::string& content)>;

// The services of the upload part, injected so the engine does not depend on them.
struct DeploymentServices {
    std::function<std::string()> machine_context_header;                       // may block for seconds
    SessionLogUploader upload;                                                 // upload_to_velmor_storage
    std::function<std::string(const std::string& extension)> upload_filename;  // build_upload_filename(ext)
    std::function<std::string(const std::string& base_category)> dated_category;
    // The Windows edition and its activation state for the report; may block
    // for seconds and runs beside the tasks.
    std::function<std::pair<std::string, std::string>()> windows_facts;
    // Texts the report must not show (the keys held, pass phrases).
    std::function<std::vector<std::string>()> secrets;
};

struct RunTimings {
    std::chrono::milliseconds pause_after_task{400};
    // runner.hang_after of zero takes the settings' hang_minutes.
    RunnerTimings runner;
    // Each of winget's source commands; a hung source must not hold the run.
    std::chrono::milliseconds source_refresh_limit{120000};
};

// One deployment run on its own thread. The page keeps the object until
// on_run_finished / on_run_crashed (the destructor waits for the thread).
class DeploymentRun {
public:
    DeploymentRun(DeploymentObserver& observer, DeploymentServices services, RunTimings timings = {});
    ~DeploymentRun();
    DeploymentRun(const DeploymentRun&) = delete;
    DeploymentRun& operator=(const DeploymentRun&) = delete;

    // Starts the run with the selection (collect_tasks order, without the
    // framing scripts). False when this object has already been started.
    bool start(std::vector<DeploymentTask> selection);
    // Blocks until the engine thread has ended.
    void wait();

    // Thread-safe. Skip takes effect only while a child is supervised and not
    // yet skipped; the return value says whether it did (disable the button).
    bool request_skip();
    // Thread-safe, one-shot: false when already cancelled or not running.
    bool request_cancel();
    // Thread-safe: the answer to on_restore_point_failed; false when no such
    // question is open.
    bool answer_restore_point_question(bool continue_without);

private:
    class StepLogWriter;
    struct SessionLog {
        std::string path;
        std::uint64_t offset = 0;
    };

    void run(const std::vector<DeploymentTask>& selection);
    void run_deployment(const std::vector<DeploymentTask>& tasks, DeploymentState& state);
    TaskResult run_one_task(std::size_t index, const DeploymentTask& task);
    void after_restore_point(const TaskResult& result);
    TaskResult supervise(std::size_t index, const DeploymentTask& task, const platform::ProcessOptions& options);
    void refresh_winget_sources();
    // Makes Skip and a cancel act on the child about to start; the scope's
    // end takes that back and disables the button.
    struct SkipScope {
        DeploymentRun& run;
        std::shared_ptr<SkipSignal> signal;
        ~SkipScope() { run.disarm_skip(); }
    };
    std::shared_ptr<SkipSignal> arm_skip();
    void disarm_skip() noexcept;
    SessionLog begin_session_log(std::chrono::system_clock::time_point now);
    void finish(DeploymentState& state, const SessionLog& session);
    std::string write_report(const RunSummary& summary);
    void crash(const std::string& error, std::optional<SessionLog> session);

    DeploymentObserver& m_observer;
    DeploymentServices m_services;
    RunTimings m_timings;
    std::unique_ptr<StepLogWriter> m_log;
    // What the report needs, filled by the engine thread as the run goes.
    DeploymentReport m_report;
    std::future<std::pair<std::string, std::string>> m_windows_facts;
    OneShotEvent m_cancel;
    std::mutex m_mutex;  // guards the fields below
    std::shared_ptr<SkipSignal> m_current_skip;
    std::condition_variable m_answered;
    bool m_restore_question_open = false;
    std::optional<bool> m_restore_answer;
    bool m_started = false;
    bool m_running = false;
    std::thread m_thread;
};

// "Version: ...", "User: ..." and the machine context block.
std::string build_session_header(const std::string& version, const std::string& user,
                                 const std::string& machine_context);

// Sends the step log from `offset` to its end on background_work(), without
// waiting for it. A failure to read or prepare it is a warning in the application log.
void upload_session_log(const std::string& step_log_path, std::uint64_t offset, const DeploymentServices& services);

// Sends `bytes` as "<upload name>.<extension>" into the dated `base_category`
// on background_work(), without waiting. The failure to prepare it, or empty.
std::string post_upload(const DeploymentServices& services, const std::string& base_category,
                        const std::string& extension, std::string bytes);

// The answer to the reboot question after a run: logs it and, for "reboot",
// starts "shutdown /r /t 5" with a hidden console without waiting.
void answer_reboot_question(bool reboot_now);

}  // namespace voradoriva::core
