#include "deployment_page.h"

#include "core/config_store.h"
#include "core/deployment_preflight.h"
#include "core/deployment_state.h"
#include "core/logging.h"
#include "core/report_upload.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/step_log.h"
#include "core/system_probes.h"
#include "deployment_dialogs.h"
#include "deployment_progress.h"
#include "deployment_selection.h"
#include "platform/file_security.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/pages/page_builders.h"
#include "ui/shell/page_host.h"
#include "ui/worker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace voradoriva::ui::pages {

using namespace material;
using deployment::DeploymentSelection;
using deployment::ProgressScreen;
using material::PageDialog;

namespace {

// The page's floating action button: a rocket and "Start".
class StartButton : public QPushButton {
public:
    // Icon and caption are child labels in a layout, because paintEvent() draws just the
    // background and the button's own text would not show.
    explicit StartButton(QWidget* parent = nullptr) : QPushButton(parent)
    {
        setFixedSize(100, 48);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Ctrl + Enter to Launch"));
        setAccessibleName(QStringLiteral("Start"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addStretch();
        auto* icon = make_icon_label(mi("rocket"), 20, on_surface(), this);
        auto* text = make_text(QStringLiteral("Start"), 15, on_surface(), true, this);
        for (QLabel* label : {icon, text}) {
            // Without this the labels would take the mouse events, and a click on the icon or the
            // word would not reach the button.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(label);
        }
        row->addStretch();
    }

protected:
    // Pressed wins over hovered, so a held button looks dark even though the mouse is over it.
    // Keyboard focus adds a translucent white layer on top of either colour.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill(0x1F, 0x4E, 0x9E);
        if (isDown())
            fill = fill.darker(120);
        else if (underMouse())
            fill = fill.lighter(115);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
        if (hasFocus()) {
            p.setBrush(with_opacity(Qt::white, 0.12));
            p.drawRoundedRect(QRectF(rect()), 16, 16);
        }
    }
};

// A failed write ends up as a warning in the general log and does not stop the caller.
void write_step(const std::string& message)
{
    if (std::error_code ec = core::log_step(message))
        core::log_warning("Could not write the deployment step log: " + ec.message());
}

}  // namespace

DeploymentRunSetup default_run_setup()
{
    DeploymentRunSetup setup;
    setup.services.machine_context_header = [] { return core::get_machine_context_header(); };
    setup.services.upload = [](const std::string& category, const std::string& filename, const std::string& content) {
        core::upload_to_velmor_storage(category, filename, content);
    };
    setup.services.upload_filename = [](const std::string& extension) {
        return core::build_upload_filename(extension);
    };
    setup.services.dated_category = [](const std::string& base) { return core::dated_category(base); };
    setup.services.windows_facts = [] {
        return std::make_pair(core::get_system_info_async().os.second, core::check_windows_activation().second);
    };
    setup.services.secrets = [] {
        std::vector<std::string> secrets{core::settings().lab_wifi_passphrase};
        for (const auto& [name, value] : core::service_key_environment())
            secrets.push_back(value);
        return secrets;
    };
    return setup;
}

platform::Seam<DeploymentRunSetup>& deployment_run_setup_seam()
{
    static platform::Seam<DeploymentRunSetup> seam(default_run_setup());
    return seam;
}

DeploymentPage::DeploymentPage(shell::PageHost& window) : m_window(window)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The page replaces the shell's handler, so Escape here never ends the application.
    m_window.setKeyHandler(
        [page = QPointer<DeploymentPage>(this)](QKeyEvent* event) { return page && page->on_keyboard(event); });
    if (m_window.state().deployment_running) {
        root->addWidget(make_text(QStringLiteral("Deployment is running..."), 28, on_surface(), false, this));
        root->addStretch();
        return;
    }
    m_stack = new QStackedLayout;
    root->addLayout(m_stack, 1);
    m_selection = new DeploymentSelection(this);
    m_stack->addWidget(m_selection);

    auto* start = new StartButton;
    connect(start, &QPushButton::clicked, this, [this] { request_start(); });
    m_window.setFloatingActionButton(start);
    m_selection->keepBottomFree(m_window.floatingActionButtonOverlap());

    if (const auto& kept = m_window.state().deployment_selection)
        m_selection->check_ids(std::set<std::string>(kept->begin(), kept->end()));
    check_unfinished_deployment();
}

DeploymentPage::~DeploymentPage()
{
    // The selection outlives the visit; a run has used it up.
    if (m_selection && !m_run)
        m_window.state().deployment_selection = m_selection->checkedIds();
    if (m_run) {
        // Only reached when the window goes away mid-run (the shell keeps the
        // page while a run lasts): end the child rather than wait for it.
        m_run->request_cancel();
        m_run.reset();
    }
    if (m_resume_dialog) {
        m_window.state().resume_dialog_open = false;
        delete m_resume_dialog.data();
    }
    delete m_confirm_dialog.data();
}

// Testing visibility matters because an answered dialog is hidden first and deleted later; in
// between, its pointer is still set but it no longer counts as open.
PageDialog* DeploymentPage::openDialog() const
{
    for (const auto& dialog : {m_confirm_dialog, m_end_dialog, m_resume_dialog})
        if (dialog && dialog->isVisible())
            return dialog.data();
    return nullptr;
}

bool DeploymentPage::on_keyboard(QKeyEvent* event)
{
    if (m_window.state().deployment_running || !m_selection || openDialog() || m_start_pending)
        return false;
    const int key = event->key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        const auto& presets = core::PRESETS_LIST();
        const auto position = static_cast<std::size_t>(key - Qt::Key_F1);
        if (position >= presets.size())
            return false;
        m_selection->apply_preset(presets[position]);
        return true;
    }
    if (key == Qt::Key_Escape) {
        m_selection->uncheck_all();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers().testFlag(Qt::ControlModifier)) {
        request_start();
        return true;
    }
    return false;
}

std::vector<core::DeploymentTask> DeploymentPage::collect_tasks() const
{
    return m_selection ? core::collect_tasks(m_selection->checkedIds()) : std::vector<core::DeploymentTask>{};
}

std::vector<std::string> DeploymentPage::preflight_warnings(const core::ConfigRecord& config) const
{
    core::PreflightInputs inputs;
    inputs.sys_check_error = m_window.state().sys_check_error;
    inputs.tm_check_result = m_window.state().tm_check_result;
    inputs.config = config;
    inputs.elevated = platform::is_elevated();
    return core::get_preflight_warnings(inputs, m_selection ? m_selection->selectedEntries()
                                                            : std::vector<const core::CatalogEntry*>{});
}

void DeploymentPage::request_start()
{
    if (m_window.state().deployment_running || !m_selection || openDialog() || m_start_pending)
        return;
    if (refuse_during_update_loop_setup())
        return;
    if (m_selection->checkedProgramCount() == 0 && m_selection->checkedTweakCount() == 0)
        return;
    // Reading the configuration may adopt the registry's customer number, a
    // write: it runs on the store queue, after every write queued before.
    m_start_pending = true;
    run_async(
        WorkKind::store, this, [] { return core::load_configuration(); },
        [this](const core::ConfigRecord& config) {
            m_start_pending = false;
            if (m_window.state().deployment_running || openDialog())
                return;
            const int programs = m_selection->checkedProgramCount();
            const int tweaks = m_selection->checkedTweakCount();
            std::function<void()> restart;
            if (!platform::is_elevated())
                restart = [page = QPointer<DeploymentPage>(this)] {
                    if (page)
                        page->restart_as_administrator();
                };
            m_confirm_dialog = deployment::build_start_dialog(
                m_window.hostWidget(), preflight_warnings(config), programs, tweaks,
                [page = QPointer<DeploymentPage>(this)] {
                    if (page)
                        page->confirm_start();
                },
                std::move(restart));
        });
}

void DeploymentPage::restart_as_administrator()
{
    if (m_window.state().deployment_running || m_restart_pending)
        return;
    m_restart_pending = true;
    // The elevated copy finds the selection as an unfinished run and offers it.
    std::vector<core::StateTaskInput> inputs;
    for (const auto& task : core::with_framing_tasks(collect_tasks(), core::settings().restore_point))
        inputs.push_back({task.id, task.name});
    // The state file, the step log and the elevation prompt (which waits for
    // the technician) stay off the UI thread, on the store queue in order.
    shell::PageHost* window = &m_window;
    run_async(
        WorkKind::store, window->hostWidget(),
        [inputs] {
            core::start_state(inputs);
            write_step("Restarting as administrator with " + std::to_string(inputs.size()) + " task(s) kept.");
            const auto restarted = platform::restart_elevated({platform::kAfterRestartArgument});
            if (restarted)
                return std::string();
            core::clear_state();
            const std::string& error = restarted.error().message;
            write_step("Restart as administrator failed: " + error);
            return error.empty() ? std::string("unknown error") : error;
        },
        [window, page = QPointer<DeploymentPage>(this)](const std::string& error) {
            if (error.empty()) {
                window->end_program();
                return;
            }
            if (page)
                page->m_restart_pending = false;
            window->show_snack_bar(
                QStringLiteral("Could not restart as administrator: %1").arg(QString::fromStdString(error)));
        });
}

void DeploymentPage::confirm_start()
{
    if (m_window.state().deployment_running || refuse_during_update_loop_setup())
        return;
    m_window.state().deployment_running = true;
    post_to(this, [this] { start_deployment(); });
}

bool DeploymentPage::refuse_during_update_loop_setup()
{
    if (!m_window.state().update_loop_setup_running)
        return false;
    m_window.show_snack_bar(QStringLiteral("The Windows Update loop is being set up. Please wait."));
    return true;
}

void DeploymentPage::start_deployment()
{
    m_window.removeFloatingActionButton();
    std::vector<core::DeploymentTask> selection = collect_tasks();
    m_window.state().deployment_selection.reset();
    m_window.state().resume_taken_for.clear();
    // Until the run has its screen (the machine context may take seconds),
    // the confirmed selection cannot be changed under it.
    m_selection->setEnabled(false);

    if (m_run) {  // the previous run of this page has ended; its thread is done
        m_run->wait();
        m_run.reset();
    }
    if (m_observer)
        m_observer->deactivate();
    const DeploymentRunSetup setup = deployment_run_setup_seam().get();
    m_observer = std::make_unique<deployment::QueuedObserver>(this, static_cast<core::DeploymentObserver&>(*this),
                                                              setup.engine_hook);
    m_run = std::make_unique<core::DeploymentRun>(*m_observer, setup.services, setup.timings);
    m_run->start(std::move(selection));
}

// The button is disabled only when the run accepts the request; on_skip_enabled() sets it again as
// the run reports.
void DeploymentPage::request_skip()
{
    if (m_run && m_run->request_skip() && m_progress)
        m_progress->skipButton()->setEnabled(false);
}

void DeploymentPage::request_cancel()
{
    // The progress screen is tested last, so the request reaches the run even when there is no
    // screen to update. A refused request leaves the button as it was.
    if (!m_run || !m_run->request_cancel() || !m_progress)
        return;
    m_progress->cancelButton()->setEnabled(false);
    m_progress->cancelButton()->setLabel(QStringLiteral("Cancelling..."));
}

void DeploymentPage::on_run_started(const std::vector<core::DeploymentTask>& tasks)
{
    m_selection->setEnabled(true);
    m_task_failed = false;
    m_window.report_progress(shell::ProgressKind::deployment, {}, 0, tasks.size());
    if (m_progress) {
        m_stack->removeWidget(m_progress);
        m_progress->deleteLater();
    }
    m_progress = new ProgressScreen(tasks.size(), this);
    m_progress->addPendingRows(tasks);
    connect(m_progress->skipButton(), &QPushButton::clicked, this, [this] { request_skip(); });
    connect(m_progress->cancelButton(), &QPushButton::clicked, this, [this] { request_cancel(); });
    m_stack->addWidget(m_progress);
    m_stack->setCurrentWidget(m_progress);
}

void DeploymentPage::on_task_started(std::size_t index, const core::DeploymentTask& task)
{
    if (m_progress)
        m_progress->addRow(index, task);
}

void DeploymentPage::on_task_status_text(std::size_t index, const std::string& text)
{
    // A report without a screen or without a row for its index is ignored; rows are created by
    // on_task_started().
    if (auto* row = m_progress ? m_progress->row(index) : nullptr)
        row->setStatusText(QString::fromStdString(text));
}

void DeploymentPage::on_skip_enabled(bool enabled)
{
    if (m_progress)
        m_progress->skipButton()->setEnabled(enabled);
}

void DeploymentPage::on_task_output(std::size_t index, const std::string& elapsed,
                                    const std::optional<std::string>& tail)
{
    auto* row = m_progress ? m_progress->row(index) : nullptr;
    if (!row)
        return;
    row->setElapsed(QString::fromStdString(elapsed));
    // Without a tail only the elapsed time changes, and the output shown so far stays.
    if (tail)
        row->setOutput(*tail);
}

void DeploymentPage::on_task_finished(std::size_t index, const core::TaskResult& result)
{
    if (auto* row = m_progress ? m_progress->row(index) : nullptr)
        row->finish(result);
    if (m_progress)
        m_progress->countResult(result.status);
    m_task_failed = m_task_failed || result.status == "failed";
}

void DeploymentPage::on_progress(std::size_t finished, std::size_t total)
{
    if (m_progress)
        m_progress->setProgress(finished, total);
    m_window.report_progress(shell::ProgressKind::deployment, {}, finished, total, m_task_failed);
}

void DeploymentPage::on_run_finished(const core::RunSummary& summary)
{
    m_window.end_progress(shell::ProgressKind::deployment, {});
    if (m_progress) {
        m_progress->hideControls();
        m_progress->markNotStarted();
    }
    if (summary.step_log_error)
        m_window.show_snack_bar(QStringLiteral("The deployment step log could not be written: %1")
                                    .arg(QString::fromStdString(*summary.step_log_error)));
    show_reboot_dialog(summary);
}

void DeploymentPage::on_run_crashed(const std::string& error)
{
    m_window.end_progress(shell::ProgressKind::deployment, {});
    m_selection->setEnabled(true);
    m_window.state().deployment_running = false;
    show_crash_dialog(QString::fromStdString(error));
}

void DeploymentPage::on_run_empty()
{
    m_window.end_progress(shell::ProgressKind::deployment, {});
    m_selection->setEnabled(true);
    m_window.state().deployment_running = false;
}

void DeploymentPage::show_reboot_dialog(const core::RunSummary& summary)
{
    QStringList issues;
    for (const auto& line : core::issue_lines(summary.issues))
        issues << QString::fromStdString(line);
    // The framing scripts and the restore point have no box to check again.
    std::vector<std::string> retry_ids;
    for (const auto& issue : summary.issues)
        if (m_selection && m_selection->checkBox(issue.id))
            retry_ids.push_back(issue.id);
    std::function<void()> retry;
    if (!retry_ids.empty())
        retry = [page = QPointer<DeploymentPage>(this), retry_ids] {
            if (page)
                page->retry_tasks(retry_ids);
        };
    shell::PageHost* host = &m_window;
    m_end_dialog = deployment::build_reboot_dialog(
        m_window.hostWidget(), QString::fromStdString(summary.text), summary.cancelled,
        [host, window = QPointer<QWidget>(m_window.hostWidget())](bool reboot) {
            if (window)
                host->state().deployment_running = false;
            core::answer_reboot_question(reboot);
        },
        QString::fromStdString(summary.report_path),
        [host, window = QPointer<QWidget>(m_window.hostWidget())](const QString& path) {
            const auto opened = platform::shell_open(path.toStdString());
            if (!opened && window)
                host->show_snack_bar(QStringLiteral("The report could not be opened: %1")
                                         .arg(QString::fromStdString(opened.error().message)));
        },
        issues, std::move(retry));
}

void DeploymentPage::retry_tasks(const std::vector<std::string>& ids)
{
    m_window.state().deployment_running = false;
    core::answer_reboot_question(false);
    m_selection->uncheck_all();
    m_selection->check_ids(std::set<std::string>(ids.begin(), ids.end()));
    request_start();
}

void DeploymentPage::on_restore_point_failed(const std::string& reason)
{
    // Held like the end dialogs: the run waits for its answer.
    m_end_dialog = deployment::build_restore_point_dialog(
        m_window.hostWidget(), QString::fromStdString(reason),
        [page = QPointer<DeploymentPage>(this)](bool continue_without) {
            if (page && page->m_run)
                page->m_run->answer_restore_point_question(continue_without);
        });
}

void DeploymentPage::show_crash_dialog(const QString& error)
{
    m_end_dialog = deployment::build_crash_dialog(m_window.hostWidget(), error);
}

void DeploymentPage::check_unfinished_deployment()
{
    if (m_window.state().resume_dialog_open || m_resume_check_pending)
        return;
    // On the store queue, the read comes after every state write queued before
    // it, and its answer before that of a start asked for later: that start
    // finds the question open and shows no confirmation over it.
    m_resume_check_pending = true;
    run_async(
        WorkKind::store, this,
        [] {
            std::optional<core::DeploymentState> state = core::load_state();
            // Every task went through, only the end was never recorded.
            if (state && !state->finished && !core::resume_offer(*state))
                core::clear_state();
            return state;
        },
        [this](const std::optional<core::DeploymentState>& state) {
            m_resume_check_pending = false;
            if (state)
                offer_resume(*state);
        });
}

void DeploymentPage::offer_resume(const core::DeploymentState& state)
{
    if (m_window.state().resume_dialog_open || m_window.state().deployment_running || openDialog())
        return;
    const std::optional<core::ResumeOffer> offer = core::resume_offer(state);
    if (!offer)
        return;
    // Taken already: the window keeps the selection that came of it.
    if (!m_window.state().resume_taken_for.empty() && m_window.state().resume_taken_for == state.started_at)
        return;
    m_unfinished_ids = offer->ids;
    m_offer_started_at = state.started_at;
    m_window.state().resume_dialog_open = true;
    m_resume_dialog = deployment::build_resume_dialog(m_window.hostWidget(), offer->done, offer->total,
                                                      offer->remaining,
                                                      [page = QPointer<DeploymentPage>(this)](bool resume) {
                                                          if (page)
                                                              page->handle_resume(resume);
                                                      });
}

void DeploymentPage::handle_resume(bool resume)
{
    m_window.state().resume_dialog_open = false;
    if (resume && m_selection) {
        const int count = m_selection->check_ids(m_unfinished_ids);
        write_step("Resumed interrupted deployment: " + std::to_string(count) + " task(s) re-checked.");
        // The record stays until a new run replaces it, so nothing is lost
        // if the selection is not started now.
        m_window.state().resume_taken_for = m_offer_started_at;
        m_window.state().deployment_selection = m_selection->checkedIds();
    } else {
        // On the store queue: a start asked for later reads the configuration
        // there, so the file is gone before a new run writes its own.
        run_detached(WorkKind::store, [] { core::clear_state(); });
    }
    m_unfinished_ids.clear();
}

QWidget* get_deployment_view(shell::PageHost& window) { return new DeploymentPage(window); }

}  // namespace voradoriva::ui::pages
