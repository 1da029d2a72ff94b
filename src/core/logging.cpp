#include "logging.h"

#include "file_io.h"
#include "paths.h"
#include "platform/files.h"
#include "platform/local_time.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace voradoriva::core {

namespace fs = std::filesystem;

const char* level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Critical: return "CRITICAL";
    }
    return "INFO";
}

std::string format_log_line(const LogRecord& record)
{
    using namespace std::chrono;
    auto secs = time_point_cast<seconds>(record.time);
    auto millis = duration_cast<milliseconds>(record.time - secs).count();
    std::tm tm = platform::local_time(system_clock::to_time_t(secs));
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return std::string(stamp) + " " + level_name(record.level) + " " + record.logger + ": " + record.message;
}

RotatingFileSink::RotatingFileSink(std::string path, std::uint64_t max_bytes, int backups)
    : m_path(std::move(path)), m_max_bytes(max_bytes), m_backups(backups)
{
}

void RotatingFileSink::write(const LogRecord&, const std::string& line)
{
    std::string bytes = to_crlf(line) + "\r\n";
    std::lock_guard lock(m_mutex);
    // The size is counted, not asked for before every record. Other writers
    // (a refused second copy, another logon session's copy) are seen when the
    // file is measured again: after each slice of our own records, and before
    // a rotation, which may already have been done by another writer.
    const std::uint64_t slice = std::min<std::uint64_t>(std::uint64_t{64} * 1024, m_max_bytes / 16 + 1);
    if (!m_size || m_counted >= slice || *m_size + bytes.size() >= m_max_bytes) {
        std::error_code ec;
        auto size = fs::file_size(to_path(m_path), ec);
        m_size = ec ? 0 : size;
        m_counted = 0;
    }
    // Rotate before a record that would make the file reach the limit.
    if (*m_size > 0 && *m_size + bytes.size() >= m_max_bytes) {
        rotate();
        m_size = 0;
    }
    if (!append_file(m_path, bytes)) {
        *m_size += bytes.size();
        m_counted += bytes.size();
    } else {
        m_size.reset();  // unknown after a failed write: read it again next time
    }
}

void RotatingFileSink::rotate()
{
    std::error_code ec;
    auto name = [this](int i) { return to_path(i == 0 ? m_path : m_path + "." + std::to_string(i)); };
    // Whatever holds the last backup's name goes; a link there is removed
    // itself, never what it points to.
    platform::remove_tree(to_utf8(name(m_backups)));
    for (int i = m_backups - 1; i >= 0; --i) {
        if (fs::exists(name(i), ec))
            fs::rename(name(i), name(i + 1), ec);
    }
}

Logger& Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::set_file_sink(std::shared_ptr<LogSink> sink)
{
    std::lock_guard lock(m_mutex);
    m_file = std::move(sink);
}

void Logger::set_second_sink(std::shared_ptr<LogSink> sink)
{
    std::lock_guard lock(m_mutex);
    m_second = std::move(sink);
}

void Logger::log(LogLevel level, const std::string& message, const std::string& logger)
{
    if (level < LogLevel::Info)
        return;
    LogRecord record{std::chrono::system_clock::now(), level, logger, message};
    std::shared_ptr<LogSink> file, second;
    {
        std::lock_guard lock(m_mutex);
        file = m_file;
        second = m_second;
    }
    std::string line = format_log_line(record);
    if (file)
        file->write(record, line);
    // The second sink is called outside our lock: it may log itself.
    if (second)
        second->write(record, line);
}

Expected<void> setup_application_log()
{
    // Before the first write into the data folder. Logs in a folder another
    // account controls would be written where it points.
    const auto check = secure_machine_data_dir();
    if (!check)
        return check.error();
    std::string dir = log_dir();
    if (auto made = ensure_directory(dir); !made)
        return made;
    Logger::instance().set_file_sink(std::make_shared<RotatingFileSink>(join_path(dir, "app.log")));
    if (!check->empty())
        log_warning(*check);
    return {};
}

void log_info(const std::string& message) { Logger::instance().log(LogLevel::Info, message); }
void log_warning(const std::string& message) { Logger::instance().log(LogLevel::Warning, message); }
void log_error(const std::string& message) { Logger::instance().log(LogLevel::Error, message); }

}  // namespace voradoriva::core
