#pragma once

#include "logging.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace voradoriva::core {

// The log's second sink: turns ERROR and CRITICAL records into uploads to the
// "AppErrors" category, at most one per cooldown, whatever the text.
//
// The cooldown is decided and the file named on the logging thread (which may
// be the UI thread); the machine context header, whose first build can take
// ten seconds, the body and the transfer run on a background thread.
class UploadErrorHandler final : public LogSink {
public:
    static constexpr int COOLDOWN_SECONDS = 60;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Starts an alert's work; the default queues it on background_work().
    using Launcher = std::function<void(std::function<void()> work)>;

    UploadErrorHandler();
    UploadErrorHandler(Clock clock, Launcher launcher);

    void write(const LogRecord& record, const std::string& line) override { emit(record, line); }
    void emit(const LogRecord& record, const std::string& line);

private:
    bool accept();

    Clock m_clock;
    Launcher m_launcher;
    std::mutex m_mutex;  // guards only m_last_accepted
    std::optional<std::chrono::steady_clock::time_point> m_last_accepted;
};

// Header, an empty line, then the formatted record.
std::string build_alert_body(const std::string& header, const std::string& line);

}  // namespace voradoriva::core
