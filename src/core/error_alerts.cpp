#include "error_alerts.h"

#include "background_work.h"
#include "report_upload.h"

namespace voradoriva::core {

namespace {

// Set on the thread that builds and sends an alert: an error logged there
// (by the header's configuration read, say) never starts another alert.
thread_local bool t_in_alert = false;

void run_in_background(std::function<void()> work) { background_work().post(std::move(work)); }

}  // namespace

std::string build_alert_body(const std::string& header, const std::string& line) { return header + "\n\n" + line; }

UploadErrorHandler::UploadErrorHandler()
    : UploadErrorHandler([] { return std::chrono::steady_clock::now(); }, run_in_background)
{
}

UploadErrorHandler::UploadErrorHandler(Clock clock, Launcher launcher)
    : m_clock(std::move(clock)), m_launcher(std::move(launcher))
{
}

bool UploadErrorHandler::accept()
{
    std::lock_guard lock(m_mutex);
    auto now = m_clock();
    if (m_last_accepted && now - *m_last_accepted < std::chrono::seconds(COOLDOWN_SECONDS))
        return false;
    // Stored before anything is built, so an error raised while building
    // falls inside the cooldown.
    m_last_accepted = now;
    return true;
}

void UploadErrorHandler::emit(const LogRecord& record, const std::string& line)
{
    if (record.level < LogLevel::Error || t_in_alert || !accept())
        return;
    try {
        std::string filename = build_upload_filename("log");
        std::string category = dated_category("AppErrors");
        m_launcher([filename = std::move(filename), category = std::move(category), line] {
            t_in_alert = true;
            try {
                upload_to_velmor_storage(category, filename, build_alert_body(get_machine_context_header(), line));
            } catch (...) {
                // an alert that cannot be built is dropped without a trace
            }
            t_in_alert = false;
        });
    } catch (...) {
        // no thread could be started: the alert is dropped
    }
}

}  // namespace voradoriva::core
