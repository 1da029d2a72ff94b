#pragma once

// Stand-ins shared by every test that talks to the outside: a machine of its
// own, HTTP clients (one that answers from a script, one that records what
// passes to a real client, one that holds a transfer at a chosen moment), a
// capture of the application log, and a recorder of uploads.

#include "core/http.h"
#include "core/logging.h"
#include "support_env.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace voradoriva::test {

// Where a fake makes its callers wait while the test holds it: a slow server
// or a slow probe.
class Gate {
public:
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_cv.notify_all();
    }
    // Returns at once unless held, else once released.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_held; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
};

// Its own data folder, no registry values, the PC name "PC-7", and a folder
// for stand-in tools first on PATH.
struct MachineSandbox {
    TempDir dir;
    TempDir tools;
    ScopedEnv programdata{"PROGRAMDATA", dir.str()};
    ScopedEnv registry{"VORADORIVA_REGISTRY_FILE", (dir / "no-registry.json").string()};
    ScopedEnv pc{"COMPUTERNAME", "PC-7"};
    ScopedPath path{tools.path()};
};

class FakeHttp final : public core::HttpClient {
public:
    using Reply = std::function<core::HttpResponse(const core::HttpRequest&)>;

    static core::HttpResponse answer(long status, std::string body = {})
    {
        core::HttpResponse r;
        r.completed = true;
        r.status = status;
        r.body = std::move(body);
        return r;
    }

    void set_reply(Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }

    core::HttpResponse perform(const core::HttpRequest& request) override
    {
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            reply = m_reply;
        }
        return reply ? reply(request) : answer(200);
    }

    std::vector<core::HttpRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }

private:
    mutable std::mutex m_mutex;
    Reply m_reply;
    std::vector<core::HttpRequest> m_requests;
};

// The fake is the process's HTTP client for the scope.
struct ScopedFakeHttp {
    FakeHttp fake;
    ScopedFakeHttp() { core::set_http_client(&fake); }
    ~ScopedFakeHttp() { core::set_http_client(nullptr); }
    FakeHttp* operator->() { return &fake; }
};

// Keeps every line the application log is given, as "LEVEL message" and as
// the formatted line app.log would hold.
class LogCapture final : public core::LogSink {
public:
    // Makes a new capture the log's file sink until uninstall().
    static std::shared_ptr<LogCapture> install()
    {
        auto sink = std::make_shared<LogCapture>();
        core::Logger::instance().set_file_sink(sink);
        return sink;
    }
    static void uninstall() { core::Logger::instance().set_file_sink(nullptr); }

    void write(const core::LogRecord& record, const std::string& line) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::string(core::level_name(record.level)) + " " + record.message);
        m_text += line + "\n";
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // The formatted lines, one per line.
    std::string text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
        m_text.clear();
    }
    // Lines holding the text, as "LEVEL message".
    std::size_t count(const std::string& text) const
    {
        auto all = lines();
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::string m_text;
};

// Captures the application log (in place of app.log) for the scope.
struct ScopedLogCapture {
    std::shared_ptr<LogCapture> sink = std::make_shared<LogCapture>();
    ScopedLogCapture() { core::Logger::instance().set_file_sink(sink); }
    ~ScopedLogCapture() { core::Logger::instance().set_file_sink(nullptr); }
    LogCapture* operator->() { return sink.get(); }
};

// Passes every request to a real client and keeps a copy of each.
class RecordingClient final : public core::HttpClient {
public:
    explicit RecordingClient(core::HttpClient& inner) : m_inner(inner) {}
    core::HttpResponse perform(const core::HttpRequest& request) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        return m_inner.perform(request);
    }
    std::vector<core::HttpRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    core::HttpClient& m_inner;
    mutable std::mutex m_mutex;
    std::vector<core::HttpRequest> m_requests;
};

// Passes requests to a real client; transfers whose address ends with a held
// suffix wait until release(), once their status has arrived or, for
// HoldAt::first_progress, once the first report of body bytes went out.
class HoldingClient final : public core::HttpClient {
public:
    enum class HoldAt { status, first_progress };

    explicit HoldingClient(core::HttpClient& inner) : m_inner(inner) {}
    ~HoldingClient() override { release(); }

    void hold(const std::string& url_suffix, HoldAt at = HoldAt::status)
    {
        std::lock_guard lock(m_mutex);
        m_suffix = url_suffix;
        m_at = at;
        m_holding = true;
        m_waiting = 0;
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }

    bool wait_until_held(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_waiting > 0; });
    }

    // True once a held transfer waits (for callers that must keep their event loop running).
    bool held()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting > 0;
    }

    int requests_ending_with(const std::string& suffix)
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& url : m_urls)
            n += ends_with(url, suffix) ? 1 : 0;
        return n;
    }

    core::HttpResponse perform(const core::HttpRequest& request) override
    {
        bool held;
        HoldAt at;
        {
            std::lock_guard lock(m_mutex);
            m_urls.push_back(request.url);
            held = m_holding && ends_with(request.url, m_suffix);
            at = m_at;
        }
        if (!held)
            return m_inner.perform(request);
        core::HttpRequest copy = request;
        if (at == HoldAt::status) {
            copy.on_response = [this, original = request.on_response](long status, const std::string& type) {
                wait_while_held();
                return original ? original(status, type) : true;
            };
        } else {
            copy.on_progress = [this, original = request.on_progress, waited = false](std::uint64_t received,
                                                                                      std::uint64_t total) mutable {
                const bool go_on = original ? original(received, total) : true;
                if (received > 0 && !waited) {
                    waited = true;
                    wait_while_held();
                }
                return go_on;
            };
        }
        return m_inner.perform(copy);
    }

private:
    static bool ends_with(const std::string& s, const std::string& suffix)
    {
        return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    void wait_while_held()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_holding; });
    }

    core::HttpClient& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_urls;
    std::string m_suffix;
    bool m_holding = false;
    HoldAt m_at = HoldAt::status;
    int m_waiting = 0;
};

// Uploads handed to an upload function in place of the storage service.
class UploadRecorder {
public:
    struct Upload {
        std::string category, filename, content;
    };

    // An upload function that records into this recorder; it may outlive a
    // test's scope on a worker thread, so it shares ownership.
    static std::function<void(const std::string&, const std::string&, const std::string&)>
    recording_into(const std::shared_ptr<UploadRecorder>& recorder)
    {
        return [recorder](const std::string& c, const std::string& f, const std::string& b) {
            recorder->record({c, f, b});
        };
    }

    void record(Upload upload)
    {
        std::lock_guard lock(m_mutex);
        m_uploads.push_back(std::move(upload));
    }
    std::vector<Upload> uploads() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }
    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Upload> m_uploads;
};

}  // namespace voradoriva::test
