#include "core/logging.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <regex>

using namespace voradoriva;

TEST(Logging, LineLayout)
{
    core::LogRecord r{std::chrono::system_clock::now(), core::LogLevel::Warning, "root", "Hudu API Error: x"};
    auto line = core::format_log_line(r);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} WARNING root: Hudu API Error: x)")))
        << line;
}

TEST(Logging, RotationKeepsThreeBackupsAndNeverReachesTheLimit)
{
    test::TempDir dir;
    auto path = (dir / "app.log").string();
    core::RotatingFileSink sink(path, 1000, 3);
    core::LogRecord r{std::chrono::system_clock::now(), core::LogLevel::Info, "root", std::string(90, 'a')};
    std::string line = core::format_log_line(r);   // + CR LF
    for (int i = 0; i < 200; ++i)
        sink.write(r, line);
    for (auto name : {"app.log", "app.log.1", "app.log.2", "app.log.3"}) {
        auto size = std::filesystem::file_size(dir / name);
        EXPECT_LT(size, 1000u) << name;
        if (std::string(name) != "app.log") {
            EXPECT_GT(size, 800u) << name;   // full backups, not empty ones
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "app.log.4"));
    auto text = test::read_text(dir / "app.log");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find("\n", 0), text.find("\r\n", 0) + 1);
}

TEST(Logging, DebugIsDroppedOthersReachBothSinks)
{
    struct Capture : core::LogSink {
        std::vector<std::string> lines;
        void write(const core::LogRecord&, const std::string& line) override { lines.push_back(line); }
    };
    auto file = std::make_shared<Capture>();
    auto second = std::make_shared<Capture>();
    auto& logger = core::Logger::instance();
    logger.set_file_sink(file);
    logger.set_second_sink(second);
    logger.log(core::LogLevel::Debug, "hidden");
    core::log_info("shown");
    core::log_error("alert");
    logger.set_file_sink(nullptr);
    logger.set_second_sink(nullptr);
    ASSERT_EQ(file->lines.size(), 2u);
    EXPECT_EQ(second->lines.size(), 2u);
    EXPECT_NE(file->lines[1].find(" ERROR root: alert"), std::string::npos);
}
