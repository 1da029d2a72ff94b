#pragma once

#include "core/expected.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace voradoriva::core {

enum class LogLevel { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

const char* level_name(LogLevel level);

struct LogRecord {
    std::chrono::system_clock::time_point time;
    LogLevel level = LogLevel::Info;
    std::string logger = "root";
    std::string message;
};

// "2026-12-15 04:51:08,123 INFO root: message" in local time.
std::string format_log_line(const LogRecord& record);

class LogSink {
public:
    virtual ~LogSink() = default;
    // `line` is the formatted record without line end.
    virtual void write(const LogRecord& record, const std::string& line) = 0;
};

// app.log with size-based rotation into app.log.1 .. app.log.N.
class RotatingFileSink final : public LogSink {
public:
    RotatingFileSink(std::string path, std::uint64_t max_bytes = 2'000'000, int backups = 3);
    void write(const LogRecord& record, const std::string& line) override;

private:
    void rotate();

    std::string m_path;
    std::optional<std::uint64_t> m_size;  // bytes in the current file, once known
    std::uint64_t m_counted = 0;          // bytes we added since the file was measured
    std::uint64_t m_max_bytes;
    int m_backups;
    std::mutex m_mutex;
};

// The application log: every record at INFO or above goes to the file sink and
// to the second sink (the error alerts), from any thread.
class Logger {
public:
    static Logger& instance();

    void set_file_sink(std::shared_ptr<LogSink> sink);
    void set_second_sink(std::shared_ptr<LogSink> sink);
    void log(LogLevel level, const std::string& message, const std::string& logger = "root");

private:
    std::mutex m_mutex;
    std::shared_ptr<LogSink> m_file;
    std::shared_ptr<LogSink> m_second;
};

// Creates the log folder and attaches "app.log" in it. An error when the
// folder cannot be created or trusted (logging then goes nowhere rather than
// stopping the start).
Expected<void> setup_application_log();

void log_info(const std::string& message);
void log_warning(const std::string& message);
void log_error(const std::string& message);

}  // namespace voradoriva::core
