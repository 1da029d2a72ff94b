/*
 * Runs one deployment on an engine thread. start launches run, which logs a session header,
 * prepares the resume state and report rows, and hands the tasks to run_deployment. Each task
 * passes through run_one_task and supervise, and its result goes back into the state, the report
 * and the observer. run closes through on_run_empty, finish or crash, and m_running is cleared
 * before that closing call. Other threads steer the run through m_cancel, the armed skip signal
 * and the restore point answer; m_mutex makes arming a child and cancelling the run exclude each
 * other.
 */
#include "deployment_run.h"

#include "background_work.h"
#include "file_io.h"
#include "hang_watch.h"
#include "logging.h"
#include "paths.h"
#include "platform/environment.h"
#include "platform/power.h"
#include "settings.h"
#include "version.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

namespace voradoriva::core {

namespace {

std::string current_user() { return platform::get_env("USERNAME").value_or("Unknown"); }

}  // namespace

// Writes step-log entries for the run. A failed write never stops the run: the
// first one is reported in the application log and in the run's summary.
class DeploymentRun::StepLogWriter {
public:
    void write(const std::string& message, StepEntry kind = StepEntry::Line,
               std::optional<std::chrono::system_clock::time_point> when = std::nullopt)
    {
        // The write happens outside m_mutex, which covers the stored error alone.
        std::error_code ec = log_step_at(when.value_or(std::chrono::system_clock::now()), message, kind);
        if (!ec)
            return;
        std::lock_guard lock(m_mutex);
        // The first error is kept and later ones are dropped, so a full disk gives one warning
        // instead of one for each entry.
        if (m_error)
            return;
        m_error = ec.message();
        log_warning("Could not write the deployment step log: " + *m_error);
    }

    // Returns a copy taken under the lock, because request_skip and request_cancel can write
    // entries from other threads.
    std::optional<std::string> error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_error;
};

std::string build_session_header(const std::string& version, const std::string& user,
                                 const std::string& machine_context)
{
    // The context goes last and unchanged; when it is empty, the header ends with the line break
    // after the user.
    return "Version: " + version + "\nUser: " + user + "\n" + machine_context;
}

void upload_session_log(const std::string& step_log_path, std::uint64_t offset, const DeploymentServices& services)
{
    // Opening, reading and queueing all report through this one string, so a failed upload gives a
    // single warning and nothing is thrown for it.
    std::string failure;
    std::string bytes;
    std::ifstream in(to_path(step_log_path), std::ios::binary);
    if (!in) {
        failure = "cannot open " + step_log_path;
    } else {
        in.seekg(0, std::ios::end);
        // tellg gives -1 on failure, and clamping it to 0 keeps the cast from turning that into a
        // huge size. With an offset of 4000, a file of 9000 bytes yields its last 5000, while a
        // file of 1500 bytes is read from the start.
        auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
        // A file shorter than the offset was replaced during the run: all of it is this run's.
        in.seekg(static_cast<std::streamoff>(offset <= size ? offset : 0));
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            failure = "cannot read " + step_log_path;
    }
    if (failure.empty())
        failure = post_upload(services, "DeploymentLogs", "log", std::move(bytes));
    if (!failure.empty())
        log_warning("Could not upload deployment log: " + failure);
}

std::vector<std::string> issue_lines(const std::vector<TaskIssue>& issues, std::size_t max_lines)
{
    std::vector<std::string> lines;
    for (const auto& issue : issues) {
        // The check comes before adding, so ten issues with a limit of eight give eight lines and
        // "and 2 more", while exactly eight issues give no extra line.
        if (lines.size() == max_lines) {
            lines.push_back("and " + std::to_string(issues.size() - max_lines) + " more");
            break;
        }
        // For the name "App", the text "Error (Code: 5)" and the note "NAME: meaning", the line
        // becomes "App: Error (Code: 5) (NAME)". A note without a colon is used whole, because
        // find then returns npos and substr takes everything.
        std::string line = issue.name + ": " + issue.status_text;
        // The name of the code only, not its meaning: one line per task.
        if (const auto colon = issue.code_note.find(':'); !issue.code_note.empty())
            line += " (" + issue.code_note.substr(0, colon) + ")";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string post_upload(const DeploymentServices& services, const std::string& base_category,
                        const std::string& extension, std::string bytes)
{
    // Calling an empty std::function throws, so all three are checked before any is used.
    if (!(services.upload && services.upload_filename && services.dated_category))
        return "no upload service";
    try {
        // Category and file name are built on the calling thread, so they belong to the moment of
        // the call and an exception from either becomes the returned failure.
        std::string category = services.dated_category(base_category);
        std::string filename = services.upload_filename(extension);
        // The job owns its copy of the upload function and all its data, so it can outlive the
        // DeploymentRun that queued it. An empty return value therefore means queued, not
        // uploaded.
        background_work().post([upload = services.upload, category = std::move(category),
                                filename = std::move(filename), bytes = std::move(bytes)] {
            try {
                upload(category, filename, bytes);
            } catch (...) {  // an upload never reaches the run
            }
        });
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

void answer_reboot_question(bool reboot_now)
{
    if (!reboot_now) {
        log_step("User postponed reboot.");
        return;
    }
    // Logged before the launch so the entry exists before the machine goes down. A failed launch
    // adds a warning to the application log, and the caller is not told.
    log_step("User initiated system reboot.");
    platform::ProcessOptions options;
    options.program = platform::system_tool("shutdown");
    options.working_dir = platform::child_working_dir();
    options.args = {"/r", "/t", "5"};
    options.console = platform::ConsoleMode::HiddenConsole;
    if (auto started = platform::start_detached(options); !started)
        log_warning("Could not start the reboot: " + started.error().message);
}

DeploymentRun::DeploymentRun(DeploymentObserver& observer, DeploymentServices services, RunTimings timings)
    : m_observer(observer), m_services(std::move(services)), m_timings(timings),
      m_log(std::make_unique<StepLogWriter>())
{
}

// Joins before the members go away, since the engine thread uses them until run returns. It does
// not cancel, so it blocks as long as the run does, including while a restore point question
// waits. It must run on another thread than the engine's: wait skips the join there, and
// destroying a joinable std::thread terminates the program.
DeploymentRun::~DeploymentRun() { wait(); }

bool DeploymentRun::start(std::vector<DeploymentTask> selection)
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        return false;
    // m_started is not cleared again, so each object serves one run. m_running is set before the
    // thread exists, so a cancel is accepted as soon as start returns.
    m_started = true;
    m_running = true;
    m_thread = std::thread(&DeploymentRun::run, this, std::move(selection));
    return true;
}

void DeploymentRun::wait()
{
    // A thread cannot join itself, so a call from inside an observer callback on the engine thread
    // returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool DeploymentRun::request_skip()
{
    std::lock_guard lock(m_mutex);
    // The pointer is null while no child is armed. An already set signal means an earlier skip, a
    // cancel or the source refresh limit got there first.
    if (!m_current_skip || m_current_skip->is_set())
        return false;
    // Logged before the signal is set, so this entry precedes those written as the child ends.
    m_log->write("Skip requested by user for current step.");
    m_current_skip->set();
    return true;
}

bool DeploymentRun::request_cancel()
{
    std::lock_guard lock(m_mutex);
    if (!m_running || m_cancel.is_set())
        return false;
    m_log->write("Cancel requested by user.");
    // Set under m_mutex, where arm_skip also looks at it. Either the armed signal is found below,
    // or arm_skip sees the cancel and sets its new signal itself, so a child cannot slip between
    // the two.
    m_cancel.set();
    // The running step is killed and ends as skipped, without a skip line.
    if (m_current_skip)
        m_current_skip->set();
    return true;
}

DeploymentRun::SessionLog DeploymentRun::begin_session_log(std::chrono::system_clock::time_point now)
{
    // The folder is made at program start; making it again here keeps a run
    // logging after someone removed it.
    ensure_directory(log_dir());
    SessionLog session{step_log_path(now), 0};
    std::error_code ec;
    // Must be measured before the header is written: the size at this point is where this run's
    // part begins when the file already holds earlier entries. An error, such as no file yet,
    // gives offset 0.
    auto size = std::filesystem::file_size(to_path(session.path), ec);
    session.offset = ec ? 0 : static_cast<std::uint64_t>(size);
    return session;
}

void DeploymentRun::run(const std::vector<DeploymentTask>& selection)
{
    // The PC stays awake for the run and no longer after it, however it ends.
    const platform::KeepAwake awake;
    // Both start empty because an exception can come before they are filled. crash copes with a
    // missing session; finish is reached only after both are set.
    std::optional<SessionLog> session;
    std::optional<DeploymentState> state;
    try {
        const std::string context = m_services.machine_context_header ? m_services.machine_context_header()
                                                                      : std::string();
        const std::string header = build_session_header(VELMOR_TOOL_VERSION(), current_user(), context);
        // Read after the machine context, which may take seconds to collect. The same value goes
        // to the report, the log path and the header, so they agree on when the run started.
        const auto now = std::chrono::system_clock::now();
        m_report.customer = header_value(context, "Customer");
        m_report.pc_name = header_value(context, "PC");
        m_report.serial = header_value(context, "Serial");
        m_report.technician = current_user();
        m_report.version = VELMOR_TOOL_VERSION();
        m_report.started = now;
        session = begin_session_log(now);
        m_log->write(header, StepEntry::Header, now);

        // The header is already in the log by now, but an empty selection gets no footer, report,
        // upload or resume state.
        if (selection.empty()) {
            {
                std::lock_guard lock(m_mutex);
                m_running = false;
            }
            m_observer.on_run_empty();
            return;
        }
        // From here the report has one row per entry of this list, in the same order.
        // run_deployment writes rows by index and finish pairs them with the state's tasks by
        // index, so keep the orders equal.
        const auto tasks = with_framing_tasks(selection, settings().restore_point);
        std::vector<StateTaskInput> inputs;
        inputs.reserve(tasks.size());
        for (const auto& task : tasks)
            inputs.push_back({task.id, task.name});
        state = start_state(inputs);
        for (const auto& task : tasks)
            m_report.tasks.push_back({task.name, "pending", "", "", "", ""});
        // write_report collects the result. The job copies the function and does not touch this
        // object, and it turns exceptions into two empty texts so that get does not throw them at
        // the end of the run. If a crash leaves the result uncollected, destroying the future
        // waits for the job.
        if (m_services.windows_facts)
            m_windows_facts = std::async(std::launch::async, [facts = m_services.windows_facts] {
                try {
                    return facts();
                } catch (...) {
                    return std::pair<std::string, std::string>();
                }
            });
        m_observer.on_run_started(tasks);
        run_deployment(tasks, *state);
    } catch (const std::exception& e) {
        crash(e.what(), session);
        return;
    } catch (...) {
        crash("unknown error", session);
        return;
    }
    // Stands outside the try block, so a run that reached finish is not reported as crashed as
    // well.
    finish(*state, *session);
}

void DeploymentRun::finish(DeploymentState& state, const SessionLog& session)
{
    {
        // Cleared first: request_cancel returns false from here on, so the cancelled flag in the
        // summary cannot change while the report and the log are being finished.
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    mark_finished(state);
    // A status outside these four, such as "pending", is not counted.
    StatusCounts counts;
    for (const auto& task : state.tasks) {
        if (task.status == "success")
            ++counts.succeeded;
        else if (task.status == "failed")
            ++counts.failed;
        else if (task.status == "skipped")
            ++counts.skipped;
        else if (task.status == "cancelled")
            ++counts.cancelled;
    }
    RunSummary summary{summary_text(counts), m_cancel.is_set(), counts, {}, std::nullopt};
    // The id comes from the state, because a report row has none, and the texts come from the row.
    // Cancelled tasks are counted but are not issues: one success, one failure and one cancelled
    // task give a single issue.
    for (std::size_t i = 0; i < m_report.tasks.size() && i < state.tasks.size(); ++i) {
        const ReportTask& task = m_report.tasks[i];
        if (task.status == "failed" || task.status == "skipped")
            summary.issues.push_back({state.tasks[i].id, task.name, task.status, task.status_text, task.code_note});
    }
    // The order matters: a report failure is logged before the footer, the footer is written
    // before the upload reads the file, and the log error is read last so that it includes a
    // failed footer.
    summary.report_path = write_report(summary);
    m_log->write(summary.text, StepEntry::Footer);
    upload_session_log(session.path, session.offset, m_services);
    summary.step_log_error = m_log->error();
    // This runs at the top of the engine thread, where an escaping exception would terminate the
    // program.
    try {
        m_observer.on_run_finished(summary);
    } catch (const std::exception& e) {
        log_error(std::string("Deployment end could not be shown: ") + e.what());
    }
}

std::string DeploymentRun::write_report(const RunSummary& summary)
{
    m_report.ended = std::chrono::system_clock::now();
    m_report.summary = summary.text;
    m_report.cancelled = summary.cancelled;
    // Not valid when no facts service was given, and then both texts stay empty. Otherwise get
    // waits for the job, so the end of the run can be held up here.
    if (m_windows_facts.valid())
        std::tie(m_report.windows_edition, m_report.activation) = m_windows_facts.get();
    std::string path = deployment_report_path(m_report.started);
    std::string html;
    // Fetching the secrets is inside the try as well: if that fails, no page is written, rather
    // than one without the secrets removed.
    try {
        html = render_deployment_report(m_report,
                                        m_services.secrets ? m_services.secrets() : std::vector<std::string>());
    } catch (const std::exception& e) {
        m_log->write(std::string("Could not write the deployment report: ") + e.what());
        return "";
    }
    if (std::error_code ec = write_file_atomic(path, html)) {
        m_log->write("Could not write the deployment report " + path + ": " + ec.message());
        return "";
    }
    // The page is moved away only after it is on disk. A failed upload leaves the returned path
    // valid, since the local file exists.
    if (std::string failure = post_upload(m_services, "DeploymentReports", "html", std::move(html)); !failure.empty())
        log_warning("Could not upload deployment report: " + failure);
    return path;
}

void DeploymentRun::crash(const std::string& error, std::optional<SessionLog> session)
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
        // Drops the signal so that a later skip request returns false.
        m_current_skip.reset();
    }
    // Without a session the failure came before or while opening one. The offset taken here lies
    // just before the crash entry, so the upload starts with that entry.
    if (!session)
        session = begin_session_log(std::chrono::system_clock::now());
    m_log->write("CRITICAL: Deployment loop crashed: " + error, StepEntry::Footer);
    upload_session_log(session->path, session->offset, m_services);
    try {
        m_observer.on_run_crashed(error);
    } catch (const std::exception& e) {
        log_error(std::string("Deployment crash could not be shown: ") + e.what());
    }
}

void DeploymentRun::refresh_winget_sources()
{
    // Skip (or a cancel) ends the refresh, and so does its time limit; the
    // output is read and dropped.
    const SkipScope scope{*this, arm_skip()};
    const std::shared_ptr<SkipSignal>& skip = scope.signal;
    m_observer.on_skip_enabled(true);
    // No tick or hang callbacks are set, so the refresh shows nothing in a task row and only its
    // log lines are kept.
    TaskRunnerView quiet;
    quiet.has_output_panel = false;
    quiet.log_line = [this](const std::string& line) { m_log->write(line); };
    for (std::vector<std::string> args :
         {std::vector<std::string>{"source", "reset", "--force"}, std::vector<std::string>{"source", "update"}}) {
        // Both commands share one signal. A skip, a cancel or an overrun during the reset
        // therefore drops the update too.
        if (skip->is_set())
            break;
        platform::ProcessOptions options;
        options.program = "winget";
        options.working_dir = platform::child_working_dir();
        options.args = std::move(args);
        options.console = platform::ConsoleMode::HiddenConsole;
        options.use_job = true;
        // A failed start ends the refresh, not the deployment; the tasks still run afterwards.
        auto started = platform::start_process(options);
        if (!started) {
            m_log->write("Winget Source Update failed: " + started.error().message);
            return;
        }
        // The limit sets the same signal as Skip, which ends the whole tree.
        OneShotEvent ended;
        // The thread refers to the local ended, so each way out must set it and join before
        // leaving this scope. Setting it wakes the thread early, so a quick command does not wait
        // for the full limit.
        std::thread limit([&ended, skip, wait = m_timings.source_refresh_limit] {
            if (!ended.wait_for(wait))
                skip->set();
        });
        try {
            run_task_process(**started, {}, *skip, quiet, m_timings.runner);
        } catch (const std::exception& e) {
            ended.set();
            limit.join();
            m_log->write(std::string("Winget Source Update failed: ") + e.what());
            return;
        }
        ended.set();
        limit.join();
    }
    // A cancel has already written its own entry, so this line covers a skip or an overrun.
    if (skip->is_set() && !m_cancel.is_set())
        m_log->write("winget source refresh did not finish; continuing");
}

void DeploymentRun::run_deployment(const std::vector<DeploymentTask>& tasks, DeploymentState& state)
{
    // Done once before the first task, and only if some task uses winget. A cancel during the
    // refresh is noticed at index 0, which marks the whole list cancelled.
    if (std::any_of(tasks.begin(), tasks.end(), [](const DeploymentTask& t) { return t.install_method == "winget"; }))
        refresh_winget_sources();

    const std::size_t total = tasks.size();
    std::size_t finished = 0;
    for (std::size_t i = 0; i < total; ++i) {
        // Checked between tasks; a running task ends through its skip signal and keeps its own
        // result. With six tasks and a cancel during index 2, indexes 3 to 5 become "cancelled"
        // and the entry says 3. A cancel during the last task writes no such entry.
        if (m_cancel.is_set()) {
            for (std::size_t j = i; j < total; ++j) {
                update_task_status(state, tasks[j].id, "cancelled");
                m_report.tasks[j].status = "cancelled";
            }
            m_log->write("Deployment cancelled by user. " + std::to_string(total - i) + " task(s) skipped.");
            return;
        }
        const DeploymentTask& task = tasks[i];
        m_observer.on_task_started(i, task);
        m_log->write("Starting: " + task.name + " via " + task.install_method);

        TaskResult result = run_one_task(i, task);
        m_observer.on_task_finished(i, result);
        // Only a successful task of category "program" is recorded, so scripts and other
        // categories leave no record here.
        if (result.status == "success" && task.category == "program")
            record_installed_program(task.id);
        m_log->write("Finished: " + task.name + " - Status: " + result.status + " (" +
                     (result.elapsed_text.empty() ? std::string("0.0s") : result.elapsed_text) + ")");
        // State and report receive the result before the restore point step, which may wait a long
        // time for an answer.
        update_task_status(state, task.id, result.status);
        m_report.tasks[i] = {task.name,           result.status,    result.status_text,
                             result.elapsed_text, result.code_note, result.output_tail};
        if (task.id == RESTORE_POINT_SCRIPT_ID)
            after_restore_point(result);

        m_observer.on_progress(++finished, total);
        m_cancel.wait_for(m_timings.pause_after_task);  // cancel need not wait out the pause
    }
}

bool DeploymentRun::answer_restore_point_question(bool continue_without)
{
    std::lock_guard lock(m_mutex);
    // The first answer wins. A second one returns false, as does one given before the question
    // opens or after the wait has ended.
    if (!m_restore_question_open || m_restore_answer)
        return false;
    m_restore_answer = continue_without;
    m_answered.notify_all();
    return true;
}

void DeploymentRun::after_restore_point(const TaskResult& result)
{
    if (result.status == "success") {
        // Parsed from the shortened output tail, not the full output; the fixed text stands in
        // when nothing can be parsed.
        m_report.restore_point = parse_restore_point(result.output_tail).value_or("made, without a description");
        m_log->write("Restore point created: " + *m_report.restore_point);
        return;
    }
    const std::string reason = result.last_output_line.empty() ? result.status_text : result.last_output_line;
    m_log->write("Restore point failed: " + reason);
    {
        // The question is opened before the observer hears of it, so even an answer given inside
        // the callback counts. The lock is released first because answering takes the same mutex.
        std::lock_guard lock(m_mutex);
        m_restore_question_open = true;
        m_restore_answer.reset();
    }
    m_observer.on_restore_point_failed(reason);
    bool go_on = false;
    {
        // request_cancel does not notify m_answered, hence the waits of 100 ms. Ending through a
        // cancel leaves no answer, which is read as "do not continue".
        std::unique_lock lock(m_mutex);
        // A cancel ends the wait as well; it is looked at between short waits.
        while (!m_restore_answer && !m_cancel.is_set())
            m_answered.wait_for(lock, std::chrono::milliseconds(100));
        go_on = m_restore_answer.value_or(false);
        m_restore_question_open = false;
    }
    // A refusal sets m_cancel, so run_deployment marks the remaining tasks cancelled and the
    // summary reports a cancelled run. A cancel by the user is already logged and needs nothing
    // more.
    if (go_on) {
        m_log->write("Continuing without a restore point.");
    } else if (!m_cancel.is_set()) {
        m_log->write("Deployment stopped: no restore point.");
        m_cancel.set();
    }
}

TaskResult DeploymentRun::run_one_task(std::size_t index, const DeploymentTask& task)
{
    // Only the command uses this id. State, report and installed program records keep task.id,
    // even when the locale changes the package.
    std::string package_id = task.id;
    if (task.install_method == "winget" && task.needs_locale) {
        const auto tag = get_system_locale_tag();
        package_id = get_locale_aware_winget_id(task.id, tag);
        m_log->write("Locale-aware install for " + task.name + ": detected '" + tag.value_or("unknown") +
                     "', using ID '" + package_id + "'");
    }
    std::vector<std::string> pins;
    // Resolved when this task's turn comes, after the tasks before it have run.
    if (task.id == TASKBAR_PIN_SCRIPT_ID)
        pins = resolve_taskbar_pin_targets();
    const auto options = build_task_process(task, package_id, pins);
    const std::string status_text = running_status_text(task.install_method);
    m_observer.on_task_status_text(index, status_text);
    // No command could be built, so the status text just shown is also the final one. The empty
    // elapsed text appears as "0.0s" in the log.
    if (!options)
        return {"failed", status_text, ""};
    // An exception, including a failed start thrown by supervise, becomes this task's failure, and
    // the run goes on with the next task.
    try {
        return supervise(index, task, *options);
    } catch (const std::exception& e) {
        const std::string error = e.what();
        m_observer.on_task_status_text(index, "Launch failed: " + error);
        m_log->write("Critical Error " + task.name + ": " + error);
        return {"failed", "Launch failed: " + error, ""};
    }
}

std::shared_ptr<SkipSignal> DeploymentRun::arm_skip()
{
    // A fresh signal for each child keeps a skip of one task from reaching the next. Shared
    // ownership lets the refresh's limit thread hold it too.
    auto skip = std::make_shared<SkipSignal>();
    std::lock_guard lock(m_mutex);
    m_current_skip = skip;
    // A cancel that came while the child was starting still ends it.
    if (m_cancel.is_set())
        skip->set();
    return skip;
}

// Runs from the destructor of SkipScope, possibly while another exception is unwinding, so nothing
// may escape. The observer is called after the lock is released, so it can call back into the run
// without a deadlock.
void DeploymentRun::disarm_skip() noexcept
{
    {
        std::lock_guard lock(m_mutex);
        m_current_skip.reset();
    }
    try {
        m_observer.on_skip_enabled(false);
    } catch (...) {  // the row's verdict matters more than the button
    }
}

TaskResult DeploymentRun::supervise(std::size_t index, const DeploymentTask& task,
                                    const platform::ProcessOptions& options)
{
    // Armed before the child starts and disarmed on every way out, including the throw below.
    const SkipScope scope{*this, arm_skip()};
    const std::shared_ptr<SkipSignal>& skip = scope.signal;
    // Enabled before the start so that nothing can throw between starting the
    // child and supervising it; a skip that comes first ends it at once.
    m_observer.on_skip_enabled(true);
    auto started = platform::start_process(options);
    if (!started)
        throw std::runtime_error(started.error().message);

    TaskRunnerView view;
    view.has_output_panel = !task.detached;
    view.on_tick = [this, index](const std::string& elapsed, const std::optional<std::string>& tail) {
        m_observer.on_task_output(index, elapsed, tail);
    };
    view.log_line = [this](const std::string& line) { m_log->write(line); };
    // A copy, so the value from the settings applies to this task alone and is read again for the
    // next one.
    RunnerTimings timings = m_timings.runner;
    if (timings.hang_after <= std::chrono::milliseconds(0))
        timings.hang_after = std::chrono::minutes(settings().hang_minutes);
    // Whole minutes, rounded down, for the texts only: 90 seconds shows as 1, while the runner
    // still gets the exact time.
    const int hang_minutes = static_cast<int>(
        std::chrono::duration_cast<std::chrono::minutes>(timings.hang_after).count());
    // Called with true, it logs the hang and changes the row; called with false, it puts the
    // normal running text back without a log entry.
    view.on_hang = [this, index, &task, hang_minutes](bool hung) {
        if (hung)
            m_log->write(hang_log_line(task.name, hang_minutes));
        m_observer.on_task_status_text(index,
                                       hung ? hang_row_text(hang_minutes) : running_status_text(task.install_method));
    };
    const PipedStreams streams{options.stdout_mode == platform::StreamMode::Pipe,
                               options.stderr_mode == platform::StreamMode::Pipe};
    const TaskOutcome outcome = run_task_process(**started, streams, *skip, view, timings);

    const TaskJudgement judgement = judge_outcome(task, outcome);
    if (judgement.log_text)
        m_log->write(*judgement.log_text);
    // Added to the log because the "Finished" entry in run_deployment carries the status and time
    // but not the exit code.
    if (!judgement.code_note.empty())
        m_log->write("Exit code " + std::to_string(outcome.returncode) + " of " + task.name + ": " +
                     judgement.code_note);
    // The tail uses the default limits of 12 lines and 1500 characters. Besides the report,
    // after_restore_point reads it to find the restore point's description.
    return {judgement.status,
            judgement.status_text,
            format_final_elapsed(outcome.elapsed),
            judgement.code_note,
            judgement.last_output_line,
            output_tail(render_live_output(outcome.stdout_bytes, outcome.stderr_bytes))};
}

}  // namespace voradoriva::core
