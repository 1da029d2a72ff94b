#pragma once

// A deployment environment for whole runs: machine folder, resource folder with
// scripts whose content is a list of test-helper actions, and stand-ins for
// winget, cmd.exe, powershell.exe, taskkill and shutdown first on PATH.

#include "core/background_work.h"
#include "core/deployment_run.h"
#include "core/deployment_state.h"
#include "core/file_io.h"
#include "core/resources.h"
#include "core/settings.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <tuple>

namespace voradoriva::test {

// Records every observer call as one text line, and lets the test wait for one.
class RecordingObserver : public core::DeploymentObserver {
public:
    // Called before the event is recorded and without the mutex held. A hook that throws therefore
    // leaves no "start" line for its task.
    std::function<void(std::size_t, const core::DeploymentTask&)> started_hook;
    // Called after the event is recorded, outside the lock, so the hook may use the observer or
    // answer the run.
    std::function<void(const std::string&)> restore_point_hook;

    void on_run_started(const std::vector<core::DeploymentTask>& tasks) override
    {
        add("run " + std::to_string(tasks.size()));
    }
    void on_task_started(std::size_t i, const core::DeploymentTask& task) override
    {
        if (started_hook)
            started_hook(i, task);
        add("start " + std::to_string(i) + " " + task.name);
    }
    void on_task_status_text(std::size_t i, const std::string& text) override
    {
        add("status " + std::to_string(i) + " " + text);
    }
    void on_skip_enabled(bool enabled) override { add(enabled ? "skip on" : "skip off"); }
    // Calls without a tail, which bring just a new elapsed time, leave no event; recording them
    // would make the list depend on timing.
    void on_task_output(std::size_t i, const std::string&, const std::optional<std::string>& tail) override
    {
        if (tail)
            add("output " + std::to_string(i));
    }
    void on_task_finished(std::size_t i, const core::TaskResult& r) override
    {
        add("finished " + std::to_string(i) + " " + r.status + " " + r.status_text);
    }
    void on_progress(std::size_t done, std::size_t total) override
    {
        add("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    // Sets the summary and adds the event under one lock, so whoever wakes on an "end" line finds
    // the summary in place. add would lock the same mutex again and deadlock.
    void on_run_finished(const core::RunSummary& s) override
    {
        std::lock_guard lock(m_mutex);
        summary = s;
        add_locked("end " + s.text);
    }
    void on_run_crashed(const std::string& error) override { add("crash " + error); }
    void on_restore_point_failed(const std::string& reason) override
    {
        add("restore point failed " + reason);
        if (restore_point_hook)
            restore_point_hook(reason);
    }

    // Needs the full text of the event. One that is already recorded returns at once; after the
    // time limit the result is false.
    bool wait_for(const std::string& event, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout,
                             [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
    }
    bool has(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // Returns a copy, so the caller can read it without the lock. The prefix is plain text: "start
    // 1" would match "start 10" as well.
    std::vector<std::string> events_starting(const std::string& prefix)
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        return found;
    }

    // Both fields are written under m_mutex. Tests read summary directly after the run has ended,
    // when no callback can change it any more.
    std::vector<std::string> events;
    std::optional<core::RunSummary> summary;

private:
    void add(const std::string& e)
    {
        std::lock_guard lock(m_mutex);
        add_locked(e);
    }
    // The caller must hold m_mutex.
    void add_locked(const std::string& e)
    {
        events.push_back(e);
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

struct Upload {
    std::string category;
    std::string filename;
    std::string content;
};

// The run does not wait for its upload; what the upload touches is shared
// with it, and the fixture waits for background work before it goes.
class UploadRecorder {
public:
    // Header, file name and month are fixed texts, so tests can compare uploads and the session
    // header exactly.
    core::DeploymentServices services()
    {
        core::DeploymentServices s;
        s.machine_context_header = [] {
            return std::string("PC: TESTPC\nSerial: SN-1\nModel: Box\nCustomer: Unknown\nType: PC");
        };
        // The lambda holds its own share of the data, not a pointer to the recorder, so a late
        // upload still finds a live mutex and list.
        s.upload = [shared = m_shared](const std::string& category, const std::string& filename,
                                       const std::string& content) {
            std::lock_guard lock(shared->mutex);
            shared->uploads.push_back({category, filename, content});
            shared->cv.notify_all();
        };
        s.upload_filename = [](const std::string& ext) { return "2025-06-30T10_00_00_TESTPC." + ext; };
        s.dated_category = [](const std::string& base) { return base + "/2025-06"; };
        return s;
    }
    // The uploads whose category starts with `category` (the step logs unless told).
    std::vector<Upload> wait_for(std::size_t count, const std::string& category = "DeploymentLogs")
    {
        // Gives up after 10 seconds and returns what it has, so callers check the size before they
        // read an element.
        std::unique_lock lock(m_shared->mutex);
        std::vector<Upload> found;
        m_shared->cv.wait_for(lock, std::chrono::seconds(10), [&] {
            // The condition runs again at every wake-up; without clearing, uploads found earlier
            // would be counted twice.
            found.clear();
            for (const auto& u : m_shared->uploads)
                if (u.category.rfind(category, 0) == 0)
                    found.push_back(u);
            return found.size() >= count;
        });
        return found;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<Upload> uploads;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

// The order of the members matters: they are built from top to bottom, so the folders exist before
// the environment variables and PATH that point to them, and they are destroyed in reverse.
struct DeploymentFixture : ::testing::Test {
    TempDir data;
    TempDir resources;
    TempDir tools;
    TempDir codes;
    ScopedEnv programdata{"PROGRAMDATA", data.str()};
    ScopedEnv exit_codes{"VORADORIVA_EXIT_CODE_DIR", codes.str()};
    ScopedEnv user{"USERNAME", "tech"};
    ScopedEnv locale{"VORADORIVA_UI_LOCALE", "en-US"};
    ScopedPath path{tools.path()};
    std::filesystem::path logs = data / "VoradoRiva" / "logs";
    std::filesystem::path state_file = data / "VoradoRiva" / "deployment_state.json";
    RecordingObserver observer;
    UploadRecorder uploads;
    core::RunTimings timings{std::chrono::milliseconds(20), {std::chrono::milliseconds(100), std::chrono::seconds(5)}};
    int state_writes = 0;
    // Optional, so that SetUp can install the override and TearDown can end it at a chosen moment.
    std::optional<platform::Seam<core::StateWriter>::Override> state_writer;

    // Read when the fixture is built, before SetUp changes the settings, so TearDown can put them
    // back.
    core::Settings old_settings = core::settings();

    // Runs make no restore point unless a test asks for one.
    void restore_points(bool on)
    {
        core::Settings s = old_settings;
        s.restore_point = on;
        core::set_settings(s);
    }

    void SetUp() override
    {
        restore_points(false);
        std::filesystem::create_directories(logs);  // done at program start
        // Has to come before write_script, which finds its target through get_resource_path.
        core::set_resource_dir(resources.str());
        write_script(R"(scripts\bat\prepareDeployment.bat)", {"print", "prepared"});
        write_script(R"(scripts\bat\finishDeployment.bat)", {});
        // The two shells carry out the actions in the script file they are given; winget simply
        // succeeds until a test replaces it.
        standin("cmd.exe", {"run-file"});
        standin("powershell.exe", {"run-file"});
        standin("winget", {"exit", "0"});
        standin("taskkill", {});
        standin("shutdown", {});
        // Counts the writes of the state file and still passes each write on, so load_state reads
        // a real file.
        state_writer.emplace(core::state_writer_seam(), [this](const std::string& p, const std::string& bytes) {
            if (std::filesystem::path(p).filename() == "deployment_state.json")
                ++state_writes;
            return core::write_file_atomic(p, bytes);
        });
    }
    void TearDown() override
    {
        core::set_settings(old_settings);
        // Background work may still use the fixture's data and the writer, which refers to this
        // object, so it has to be idle before either goes.
        core::background_work().wait_idle();
        state_writer.reset();
    }

    // Every stand-in records its arguments before it acts.
    void standin(const std::string& tool, std::vector<std::string> actions)
    {
        // Recording comes first so that the log exists as soon as the tool has started, even if it
        // then hangs. Tests poll for this file to know that a child is running.
        actions.insert(actions.begin(), {"record", (tools / (tool + ".log")).string()});
        install_standin(tools.path(), tool, actions);
    }
    std::string calls(const std::string& tool) { return read_text(tools / (tool + ".log")); }

    // A script's full path as the stand-in records it: a JSON text.
    static std::string resource_json(const std::string& rel)
    {
        std::string out = "\"";
        for (char c : core::get_resource_path(rel)) {
            if (c == '\\' || c == '"')
                out.push_back('\\');
            out.push_back(c);
        }
        return out + "\"";
    }

    // Writes one item per line, so {"print", "prepared"} gives two lines. Missing folders are
    // created first.
    void write_script(const std::string& id, const std::vector<std::string>& actions)
    {
        auto file = std::filesystem::path(core::get_resource_path(id));
        std::filesystem::create_directories(file.parent_path());
        std::string text;
        for (const auto& a : actions)
            text += a + "\n";
        write_text(file, text);
    }

    void run(const std::vector<core::DeploymentTask>& tasks)
    {
        core::DeploymentRun run(observer, uploads.services(), timings);
        // A failed assertion leaves just this helper; the calling test goes on.
        ASSERT_TRUE(run.start(tasks));
        run.wait();
    }

    // Takes the file for the current day, which runs on the same day share.
    std::string step_log() { return read_text(core::step_log_path(std::chrono::system_clock::now())); }

    // The step log without clock times and durations, which vary.
    static std::string normalized(const std::string& text)
    {
        std::string s = std::regex_replace(text, std::regex(R"(\[\d\d:\d\d:\d\d\] )"), "");
        s = std::regex_replace(s, std::regex(R"(SESSION (START|END): [0-9 :.-]+)"), "SESSION $1: T");
        return std::regex_replace(s, std::regex(R"(\(\d+\.\ds\))"), "(Ns)");
    }

    // Reads the saved state from disk, not the observer. The two texts in angle brackets tell a
    // missing file from a missing task.
    std::string status_of(const std::string& id)
    {
        auto state = core::load_state();
        if (!state)
            return "<no state>";
        for (const auto& t : state->tasks)
            if (t.id == id)
                return t.status;
        return "<missing>";
    }
};

}  // namespace voradoriva::test
