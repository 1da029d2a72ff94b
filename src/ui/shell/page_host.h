#pragma once

#include "core/system_probes.h"
#include "core/update_loop.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QKeyEvent;

namespace voradoriva::ui::shell {

// The pages of the rail, in the rail's order.
enum class PageId { dashboard, deployment, file_downloads, useful_links, domain_join };

// Work whose progress the window's taskbar button shows.
enum class ProgressKind { download, deployment };

// Failed one-time-password attempts since the start; only a success resets it.
struct OtpLockout {
    int fail_count = 0;
    bool locked = false;  // while a countdown runs
};

// The audio and video check dialog as the Dashboard uses it: the dialog,
// attached to the window, and the function that opens it and starts the test.
struct AudioVideoDialogEntry {
    QPointer<QWidget> dialog;
    std::function<void()> start;
};

// A probe the Dashboard runs in the background: the number of the newest run
// and whether it is still under way. Only the newest run's result is kept.
struct ProbeRun {
    unsigned latest = 0;
    bool running = false;
};

// Values that outlive every rebuild of a page; touched only on the UI thread.
struct AppState {
    bool deployment_running = false;
    bool resume_dialog_open = false;
    // The Deployment page's checked boxes, kept across visits until a run
    // starts; nothing before the page was first left.
    std::optional<std::vector<std::string>> deployment_selection;
    // The start of the stored run whose remaining tasks were taken with
    // "Resume": it is not asked about again while the program runs.
    std::string resume_taken_for;
    // The Windows Update loop set-up runs on a worker; while it does, neither
    // a second set-up nor a deployment may start.
    bool update_loop_setup_running = false;
    // Where the latest set-up stands: the stages reported so far.
    std::map<core::UpdateLoopStep, core::StepOutcome> update_loop_steps;
    // The key set; held in memory only, never written to a file or the log.
    nlohmann::json remote_keys = nlohmann::json::object();
    bool otp_busy = false;
    OtpLockout otp_lockout;
    // The Dashboard's five system-check statuses, keyed "os", "arch", "win",
    // "act", "drv"; empty until a check has finished and after a refresh.
    std::map<std::string, core::CheckStatus> system_check_results;
    // Whether the last finished system check had an "error"; absent until the
    // first check has finished (no pre-flight warning then).
    std::optional<bool> sys_check_error;
    // The antivirus check: (state word, display text).
    std::optional<core::CheckStatus> tm_check_result;
    // The hardware record; empty while none has been read (a failed read too).
    std::optional<core::HardwareInfo> device_info_results;
    QPointer<QWidget> audio_video_dialog;
    // The Dashboard page on screen, if any: finished probes update it.
    QPointer<QWidget> dashboard_page;
    ProbeRun system_check_run;
    ProbeRun tm_check_run;
    ProbeRun hw_check_run;

    // Names of files whose download runs; a download goes on when its page is
    // left, so a page built again still shows it as busy.
    std::set<QString> downloads_busy;
    // The row's progress line of each running download, and the flag its
    // Cancel sets.
    std::map<QString, QString> downloads_progress;
    std::map<QString, std::shared_ptr<std::atomic<bool>>> downloads_cancel;
    // Other work a quit would cut short, by the name the quit question uses
    // ("The domain join"): one entry per piece that runs.
    std::multiset<QString> work_running;
    void begin_work(const QString& name) { work_running.insert(name); }
    void end_work(const QString& name)
    {
        if (auto it = work_running.find(name); it != work_running.end())
            work_running.erase(it);
    }
};

// What a page may ask of the window it is shown in. The window implements it;
// a test answers parts of it itself (tests/ui/fake_page_host.h). Everything
// here runs on the UI thread.
class PageHost {
public:
    using KeyHandler = std::function<bool(QKeyEvent*)>;

    virtual ~PageHost() = default;

    // The window: parent of the page's dialogs, and the context of work whose
    // answer must outlive the page.
    virtual QWidget* hostWidget() = 0;
    virtual AppState& state() = 0;

    // Selects another page on the rail and builds it; unlike the technician's
    // own change of page, the key handler and the action button stay.
    virtual void navigate(PageId page) = 0;
    virtual void show_snack_bar(const QString& text, int msec = 4000) = 0;
    // Ends the program at once, without the quit question.
    virtual void end_program() = 0;

    // The window-wide key handler; a page may install its own. Every page
    // change restores the default.
    virtual void setKeyHandler(KeyHandler handler) = 0;
    virtual void restoreDefaultKeyHandler() = 0;
    // One optional floating action button over the page area; the window
    // takes ownership and every page change removes it.
    virtual void setFloatingActionButton(QWidget* button) = 0;
    virtual void removeFloatingActionButton() = 0;
    // How much of the page's bottom the button covers, with a gap: a page that
    // sets one keeps that strip free, so nothing it shows passes under it.
    virtual int floatingActionButtonOverlap() const { return 0; }

    // Window dialogs a page opens. The audio and video check: the dialog for
    // `page`; `on_complete` receives whether the test passed.
    virtual AudioVideoDialogEntry open_audio_video_dialog(QWidget* page,
                                                          std::function<void(bool passed)> on_complete) = 0;
    // The Windows Update loop set-up (see update_loop_setup.h): false when one
    // runs already; `stepped` runs after each report of a stage (in the
    // state's update_loop_steps), `finished(success)` runs last.
    virtual bool start_update_loop_setup(std::function<void(bool success)> finished, std::function<void()> stepped) = 0;

    // The taskbar button's progress: `name` tells the pieces of one kind apart
    // (the file of a download). A piece shows until it is ended; `failed`
    // marks that something of it went wrong.
    virtual void report_progress(ProgressKind kind, const QString& name, std::uint64_t done, std::uint64_t total,
                                 bool failed = false) = 0;
    virtual void end_progress(ProgressKind kind, const QString& name) = 0;
};

}  // namespace voradoriva::ui::shell
