/*
 * Checks how log records are laid out as lines, how the file sink rotates by size, and how the
 * logger passes records on. The rotation tests write to real files in a temporary folder and judge
 * by file sizes and names, also when something else changes the file between two writes. The last
 * test puts capturing sinks into the shared logger and has to take them out again.
 */
#include "core/logging.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

using namespace voradoriva;

TEST(Logging, LineLayout)
{
    core::LogRecord r{std::chrono::system_clock::now(), core::LogLevel::Warning, "root", "Hudu API Error: x"};
    auto line = core::format_log_line(r);
    EXPECT_TRUE(
        std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} WARNING root: Hudu API Error: x)")))
        << line;
}

TEST(Logging, RotationKeepsThreeBackupsAndNeverReachesTheLimit)
{
    test::TempDir dir;
    auto path = (dir / "app.log").string();
    core::RotatingFileSink sink(path, 1000, 3);
    core::LogRecord r{std::chrono::system_clock::now(), core::LogLevel::Info, "root", std::string(90, 'a')};
    // The line has 125 characters, 127 bytes with its ending. Seven records make 889 bytes and an
    // eighth would make 1016, so rotation comes before the eighth write and backups end up between
    // 800 and 1000 bytes.
    std::string line = core::format_log_line(r);  // + CR LF
    for (int i = 0; i < 200; ++i)
        sink.write(r, line);
    for (auto name : {"app.log", "app.log.1", "app.log.2", "app.log.3"}) {
        auto size = std::filesystem::file_size(dir / name);
        EXPECT_LT(size, 1000u) << name;
        if (std::string(name) != "app.log") {
            EXPECT_GT(size, 800u) << name;  // full backups, not empty ones
        }
    }
    // 200 records cause far more than three rotations, so the oldest backups must have been
    // deleted.
    EXPECT_FALSE(std::filesystem::exists(dir / "app.log.4"));
    auto text = test::read_text(dir / "app.log");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The first line feed directly follows the first CR, so line ends are neither bare nor
    // doubled.
    EXPECT_EQ(text.find("\n", 0), text.find("\r\n", 0) + 1);
}

// Other copies of the program write to the same file: their records count
// towards the limit, and their rotation is not done a second time.
TEST(Logging, RotationSeesOtherWriters)
{
    namespace fs = std::filesystem;
    core::LogRecord r{std::chrono::system_clock::now(), core::LogLevel::Info, "root", std::string(40, 'a')};
    const std::string line = core::format_log_line(r);  // 77 bytes with CR LF
    struct Case {
        const char* what;
        int before;  // our records before the other writer's turn
        std::function<void(const fs::path& dir)> other_writer;
    };
    // In the first case 5 * 77 + 600 = 985 bytes, so our next record must rotate the file although
    // we wrote only 385 of them. In the second we wrote 924 bytes, but the file now holds 3. A
    // sink that trusted its own count would rotate again and create app.log.2.
    const Case cases[] = {
        {"another copy appends 600 bytes", 5,
         [](const fs::path& dir) {
             std::ofstream(dir / "app.log", std::ios::binary | std::ios::app) << std::string(598, 'b') << "\r\n";
         }},
        {"another copy rotates the file near the limit", 12,
         [](const fs::path& dir) {
             fs::rename(dir / "app.log", dir / "app.log.1");
             test::write_text(dir / "app.log", "x\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        core::RotatingFileSink sink((dir / "app.log").string(), 1000, 3);
        for (int i = 0; i < c.before; ++i)
            sink.write(r, line);
        c.other_writer(dir.path());
        // Six records need 462 bytes and fit into one fresh file, so exactly one rotation is
        // expected in each case.
        for (int i = 0; i < 6; ++i) {
            sink.write(r, line);
            EXPECT_LT(fs::file_size(dir / "app.log"), 1000u) << "record " << i;
        }
        EXPECT_TRUE(fs::exists(dir / "app.log.1"));
        EXPECT_FALSE(fs::exists(dir / "app.log.2"));
    }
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
    // The sinks are removed before the ASSERT below, which leaves the test on failure. The logger
    // is shared by the process and would otherwise keep them for later tests.
    logger.set_file_sink(nullptr);
    logger.set_second_sink(nullptr);
    ASSERT_EQ(file->lines.size(), 2u);
    EXPECT_EQ(second->lines.size(), 2u);
    EXPECT_NE(file->lines[1].find(" ERROR root: alert"), std::string::npos);
}
