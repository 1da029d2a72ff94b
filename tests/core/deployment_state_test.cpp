#include "core/deployment_state.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "support_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace voradoriva;
using voradoriva::test::ScopedEnv;
using voradoriva::test::TempDir;

namespace {

struct StateFixture : ::testing::Test {
    TempDir dir;
    ScopedEnv programdata{"PROGRAMDATA", dir.str()};
    std::filesystem::path folder = dir / "VoradoRiva";
    std::filesystem::path state_file = folder / "deployment_state.json";
    std::filesystem::path history_file = folder / "installed_programs.json";
    std::vector<std::string> writes;
    std::optional<platform::Seam<core::StateWriter>::Override> writer;

    void SetUp() override
    {
        writer.emplace(core::state_writer_seam(), [this](const std::string& path, const std::string& bytes) {
            writes.push_back(std::filesystem::path(path).filename().string());
            return core::write_file_atomic(path, bytes);
        });
    }
    void TearDown() override { writer.reset(); }
};

}  // namespace

TEST_F(StateFixture, FileFormatAndLifecycle)
{
    auto state = core::start_state({{"a.bat", "Pr\xC3\xA4parieren"}, {"Mozilla.Firefox", "Mozilla Firefox"}});
    core::update_task_status(state, "a.bat", "success");
    core::update_task_status(state, "not-a-task", "failed");  // still rewrites
    core::mark_finished(state);
    EXPECT_EQ(writes.size(), 4u);

    std::string text = test::read_text(state_file);
    std::string tail = text.substr(text.find("\"finished\""));
    EXPECT_EQ(tail,
              "\"finished\": true,\r\n  \"tasks\": {\r\n    \"a.bat\": {\r\n      \"name\": \"Pr\\u00e4parieren\",\r\n"
              "      \"status\": \"success\"\r\n    },\r\n    \"Mozilla.Firefox\": {\r\n"
              "      \"name\": \"Mozilla Firefox\",\r\n      \"status\": \"pending\"\r\n    }\r\n  }\r\n}");
    EXPECT_EQ(text.rfind("{\r\n  \"started_at\": \"", 0), 0u);
    // Local ISO time: date, T, time, and microseconds only when not zero.
    const std::size_t at = std::string("{\r\n  \"started_at\": \"").size();
    std::string started = text.substr(at, text.find('"', at) - at);
    EXPECT_TRUE(started.size() == 19 || started.size() == 26) << started;
    EXPECT_EQ(started[10], 'T');

    auto loaded = core::load_state();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->finished);
    ASSERT_EQ(loaded->tasks.size(), 2u);
    EXPECT_EQ(loaded->tasks[0].name, "Pr\xC3\xA4parieren");
    EXPECT_EQ(loaded->tasks[1].status, "pending");

    core::clear_state();
    EXPECT_FALSE(std::filesystem::exists(state_file));
    core::clear_state();  // a missing file is fine
    EXPECT_FALSE(core::load_state());
}

TEST_F(StateFixture, TornOrForeignFilesCountAsAbsentOrEmpty)
{
    std::filesystem::create_directories(folder);
    for (std::string bad :
         {"{\"started_at\": \"x\", \"finished\": fa", "[]", "{}", "null",
          R"({"started_at": "x", "finished": "no", "tasks": {}})",
          R"({"started_at": "x", "finished": false, "tasks": {"a": {"name": "A"}}})",
          R"({"started_at": "x", "finished": false, "tasks": {"a": {"name": "A", "status": "done"}}})"}) {
        test::write_text(state_file, bad);
        EXPECT_FALSE(core::load_state()) << bad;
    }
    for (std::string bad : {"[\"a\", ", "{\"a\": 1}", "[\"a\", 2]", ""}) {
        test::write_text(history_file, bad);
        EXPECT_TRUE(core::load_installed_programs().empty()) << bad;
    }
}

TEST_F(StateFixture, HistoryOnlyGrowsAndSkipsDuplicateWrites)
{
    core::record_installed_program("Mozilla.Firefox");
    core::record_installed_program("scripts\\bat\\installChrome.bat");
    core::record_installed_program("Mozilla.Firefox");
    EXPECT_EQ(writes, (std::vector<std::string>{"installed_programs.json", "installed_programs.json"}));
    EXPECT_EQ(test::read_text(history_file),
              "[\r\n  \"Mozilla.Firefox\",\r\n  \"scripts\\\\bat\\\\installChrome.bat\"\r\n]");
    EXPECT_EQ(core::load_installed_programs(),
              (std::vector<std::string>{"Mozilla.Firefox", "scripts\\bat\\installChrome.bat"}));
}

TEST_F(StateFixture, WritesReplaceTheFileWholeAndFailuresAreSwallowed)
{
    writer.reset();
    auto state = core::start_state({{"a.bat", "A"}});
    // A reader never sees a torn file: each write is a rename over the old one.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // Windows may refuse to open the file while it is being replaced; only a
    // file that opens with partial content counts as torn.
    std::thread reader([&] {
        while (!stop)
            if (auto bytes = core::read_file(core::to_utf8(state_file)))
                if (nlohmann::json::parse(*bytes, nullptr, false).is_discarded())
                    ++torn;
    });
    for (int i = 0; i < 300; ++i)
        core::update_task_status(state, "a.bat", i % 2 ? "success" : "failed");
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // None of our temporary files is left. (Wine's ReplaceFileW moves the old
    // file to an "rf*.tmp" name of its own and leaves it while a reader holds
    // it open; those are not ours.)
    std::vector<std::string> ours;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("deployment_state.json", 0) == 0)
            ours.push_back(entry.path().filename().string());
    EXPECT_EQ(ours, std::vector<std::string>{"deployment_state.json"});

    // Without a folder (update does not create it) nothing is written and nothing fails.
    std::filesystem::remove_all(folder);
    core::update_task_status(state, "a.bat", "success");
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Every run with a task that did not succeed can be resumed, finished (or
// cancelled) or not; the counts include the framing scripts.
TEST(ResumeOffer, TasksThatDidNotSucceedAreOfferedWhateverEndedTheRun)
{
    struct Case {
        bool finished;
        std::vector<std::string> statuses;
        std::optional<std::set<std::string>> ids;
        int done;
    };
    const Case cases[] = {
        {false, {"success", "success", "pending", "pending", "pending"}, std::set<std::string>{"t2", "t3", "t4"}, 2},
        {true, {"success", "skipped", "cancelled", "cancelled"}, std::set<std::string>{"t1", "t2", "t3"}, 1},
        {true, {"success", "failed", "success"}, std::set<std::string>{"t1"}, 2},
        {true, {"success", "success"}, std::nullopt, 0},
        {false, {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        core::DeploymentState state;
        state.finished = c.finished;
        for (std::size_t i = 0; i < c.statuses.size(); ++i)
            state.tasks.push_back({"t" + std::to_string(i), "Task", c.statuses[i]});
        const auto offer = core::resume_offer(state);
        ASSERT_EQ(offer.has_value(), c.ids.has_value()) << c.statuses.size();
        if (!offer)
            continue;
        EXPECT_EQ(offer->ids, *c.ids);
        EXPECT_EQ(offer->done, c.done);
        EXPECT_EQ(offer->total, static_cast<int>(c.statuses.size()));
        EXPECT_EQ(offer->remaining, static_cast<int>(c.ids->size()));
    }
}
