#pragma once

// Fakes shared by the tests of the upload, alert, documentation-service and
// customer code: a machine of its own, an HTTP client that answers from a
// script and keeps every request, and a log sink that keeps every line.

#include "core/http.h"
#include "core/logging.h"
#include "support_env.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace voradoriva::test {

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

class LogCapture final : public core::LogSink {
public:
    void write(const core::LogRecord& record, const std::string&) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::string(core::level_name(record.level)) + " " + record.message);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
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
};

// Captures the application log (in place of app.log) for the scope.
struct ScopedLogCapture {
    std::shared_ptr<LogCapture> sink = std::make_shared<LogCapture>();
    ScopedLogCapture() { core::Logger::instance().set_file_sink(sink); }
    ~ScopedLogCapture() { core::Logger::instance().set_file_sink(nullptr); }
    LogCapture* operator->() { return sink.get(); }
};

}  // namespace voradoriva::test
