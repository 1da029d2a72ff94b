#pragma once
// Shared by the shell and login tests: an auth endpoint behind the HTTP
// interface and the surroundings of one test (the log capture is
// support_fakes.h's).

#include "core/http.h"
#include "core/logging.h"
#include "core/settings.h"
#include "support_env.h"
#include "support_fakes.h"
#include "ui/shell/main_window.h"

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace voradoriva::test {

class FakeAuthServer : public core::HttpClient {
public:
    using Answer = std::function<core::HttpResponse(const core::HttpRequest&)>;

    FakeAuthServer() { core::set_http_client(this); }
    ~FakeAuthServer() override
    {
        release();
        core::set_http_client(nullptr);
    }

    // Called on the worker thread for every request.
    void answer(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }
    void answer_status(long status, std::string body = {})
    {
        answer([status, body](const core::HttpRequest&) { return response(status, body); });
    }
    void answer_keys(const nlohmann::json& keys) { answer_status(200, keys.dump()); }
    void answer_unreachable()
    {
        answer([](const core::HttpRequest&) {
            core::HttpResponse r;
            r.error = "Failed to connect to 127.0.0.1 port 9: Connection refused";
            return r;
        });
    }

    // While held, requests wait (a slow server).
    void hold() { m_gate.hold(); }
    void release() { m_gate.release(); }

    int count() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_requests.size());
    }
    std::vector<core::HttpRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    core::HttpResponse perform(const core::HttpRequest& request) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        m_gate.pass();
        Answer answer;
        {
            std::lock_guard lock(m_mutex);
            answer = m_answer;
        }
        return answer ? answer(request) : response(404, {});
    }

    static core::HttpResponse response(long status, const std::string& body)
    {
        core::HttpResponse r;
        r.completed = true;
        r.status = status;
        r.body = body;
        return r;
    }

private:
    mutable std::mutex m_mutex;
    test::Gate m_gate;
    std::vector<core::HttpRequest> m_requests;
    Answer m_answer;
};

// One test's surroundings: a private PROGRAMDATA, settings that point at the
// fake endpoint, and a count of the application's attempts to end.
struct GateTestEnv {
    TempDir dir;
    ScopedEnv programdata{"PROGRAMDATA", dir.str()};
    FakeAuthServer server;
    int terminated = 0;
    platform::Seam<std::function<void()>>::Override terminate{ui::shell::MainWindow::terminate_seam(),
                                                              [this] { ++terminated; }};

    GateTestEnv()
    {
        core::Settings s;
        s.base_url = "https://gate.test/";
        s.lab_wifi_passphrase = "lab-pass-123";
        core::set_settings(s);
    }
    GateTestEnv(const GateTestEnv&) = delete;
    GateTestEnv& operator=(const GateTestEnv&) = delete;
};

}  // namespace voradoriva::test
