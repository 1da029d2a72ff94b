#pragma once

// Starts and stops private instances of the company file server kit for tests
// and benchmarks, and a client that can hold a transfer at a chosen moment.

#include "core/http.h"
#include "platform/process.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace voradoriva::test::kit {

namespace fs = std::filesystem;

struct Kit {
    std::string run_dir;
    std::map<std::string, std::string> vars;   // kit.env

    std::string var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    }
    std::string base_url() const { return var("KIT_BASE_URL"); }
    std::string ca_file() const { return var("KIT_CA_FILE"); }
    fs::path docroot() const { return fs::path(var("KIT_DOCROOT")); }
};

inline fs::path script_dir(const std::string& source_dir) { return fs::path(source_dir) / "server"; }

// The kit runs on Linux only, and as root; /proc tells both without OS headers.
inline bool running_as_linux_root()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            std::string real;
            fields >> real;
            return real == "0";
        }
    return false;
}

// Why the kit cannot run here, or nothing.
inline std::optional<std::string> unavailable(const std::string& source_dir)
{
    if (!fs::exists(script_dir(source_dir) / "start-kit.sh"))
        return "server kit missing: " + (script_dir(source_dir) / "start-kit.sh").string();
    if (!running_as_linux_root())
        return std::string("the server kit starts Apache as root on Linux; run the tests as root there");
    return std::nullopt;
}

inline std::optional<Kit> start(const std::string& source_dir, const std::vector<std::string>& kit_args,
                                std::string* error)
{
    platform::ProcessOptions options;
    options.program = (script_dir(source_dir) / "start-kit.sh").string();
    options.args = kit_args;
    auto run = platform::run_captured(options, std::chrono::minutes(2));
    std::string dir = run.out;
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r'))
        dir.pop_back();
    if (!run.started || run.exit_code != 0 || dir.empty()) {
        if (error)
            *error = "start-kit.sh failed: " + run.error + run.err;
        return std::nullopt;
    }
    Kit kit;
    kit.run_dir = dir;
    std::ifstream env(fs::path(dir) / "kit.env");
    for (std::string line; std::getline(env, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            kit.vars[line.substr(0, eq)] = line.substr(eq + 1);
    return kit;
}

inline void stop(const std::string& source_dir, const Kit& kit)
{
    platform::ProcessOptions options;
    options.program = (script_dir(source_dir) / "stop-kit.sh").string();
    options.args = {kit.run_dir};
    platform::run_captured(options, std::chrono::minutes(1));
}

// Stops the instance when the scope ends.
class ScopedKit {
public:
    ScopedKit(std::string source_dir, Kit kit) : m_source_dir(std::move(source_dir)), m_kit(std::move(kit)) {}
    ~ScopedKit()
    {
        stop(m_source_dir, m_kit);
        std::error_code ec;
        fs::remove_all(m_kit.run_dir, ec);
    }
    ScopedKit(const ScopedKit&) = delete;
    ScopedKit& operator=(const ScopedKit&) = delete;
    const Kit& operator*() const { return m_kit; }
    const Kit* operator->() const { return &m_kit; }

private:
    std::string m_source_dir;
    Kit m_kit;
};

// A file in the served tree (folders created and made enterable for the
// server's account).
inline void put_file(const Kit& kit, const std::string& relative, const std::string& content)
{
    const fs::path file = kit.docroot() / fs::path(std::u8string(relative.begin(), relative.end()));
    fs::create_directories(file.parent_path());
    for (fs::path p = file.parent_path(); p != kit.docroot().parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

inline void put_folder(const Kit& kit, const std::string& relative)
{
    const fs::path dir = kit.docroot() / fs::path(std::u8string(relative.begin(), relative.end()));
    fs::create_directories(dir);
    for (fs::path p = dir; p != kit.docroot().parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
}

// Passes requests to a real client; transfers whose address ends with a held
// suffix wait once their status has arrived until release().
class HoldingClient final : public core::HttpClient {
public:
    explicit HoldingClient(core::HttpClient& inner) : m_inner(inner) {}
    ~HoldingClient() override { release(); }

    void hold(const std::string& url_suffix)
    {
        std::lock_guard lock(m_mutex);
        m_suffix = url_suffix;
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
        {
            std::lock_guard lock(m_mutex);
            m_urls.push_back(request.url);
            held = m_holding && ends_with(request.url, m_suffix);
        }
        if (!held)
            return m_inner.perform(request);
        core::HttpRequest copy = request;
        copy.on_response = [this, original = request.on_response](long status, const std::string& type) {
            {
                std::unique_lock lock(m_mutex);
                ++m_waiting;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_holding; });
            }
            return original ? original(status, type) : true;
        };
        return m_inner.perform(copy);
    }

private:
    static bool ends_with(const std::string& s, const std::string& suffix)
    {
        return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    core::HttpClient& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_urls;
    std::string m_suffix;
    bool m_holding = false;
    int m_waiting = 0;
};

}  // namespace voradoriva::test::kit
