#pragma once

// Private instances of the company server kit (server/) for the integration
// tests: start and stop, the values of its kit.env, files in its served tree
// and in its storage stand-in. One instance is one Apache on 127.0.0.1 with
// its own CA, started by server/start-kit.sh and stopped by stop-kit.sh.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voradoriva::test::kit {

namespace fs = std::filesystem;

// What start-kit.sh reported about one running instance.
struct Kit {
    std::string run_dir;
    std::map<std::string, std::string> vars;  // kit.env
    bool shared = false;                      // started by the test command, stopped by it

    // Empty when kit.env does not name it.
    std::string var(const std::string& name) const;
    std::string base_url() const { return var("KIT_BASE_URL"); }
    std::string ca_file() const { return var("KIT_CA_FILE"); }
    // The settings override file that points the program at this instance.
    std::string settings_file() const { return var("KIT_SETTINGS"); }
    fs::path docroot() const { return fs::path(var("KIT_DOCROOT")); }
    fs::path storage_dir() const { return fs::path(var("KIT_STORAGE_DIR")); }

    // Where the storage stand-in keeps an upload, and every upload under a category.
    fs::path stored(const std::string& category, const std::string& filename) const;
    std::vector<fs::path> stored_files(const std::string& category) const;
    // The current one-time password, computed by the kit's own command.
    std::string totp() const;
};

// The variables of a run folder's kit.env.
std::map<std::string, std::string> read_env(const fs::path& run_dir);

// The folder holding start-kit.sh.
fs::path kit_dir();

// Why no instance can run here (kit missing, not root on Linux, a server tool
// not installed), or nothing.
std::optional<std::string> unavailable();

// Starts an instance with start-kit.sh's options; nothing, with the reason in
// `error`, when it does not come up.
std::optional<Kit> start(const std::vector<std::string>& args, std::string* error);

// Stops the instance and removes its run folder.
void stop(const Kit& kit);

// An instance owned by a scope or a test suite: stopped when it ends. The
// reason it is missing tells a skip (unavailable here) from a failure.
class Instance {
public:
    Instance() = default;
    ~Instance() { stop(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // True when the instance runs; otherwise skip_reason() or error() says why.
    bool start(const std::vector<std::string>& args = {});
    void stop();

    bool running() const { return m_kit.has_value(); }
    const std::string& skip_reason() const { return m_skip; }
    const std::string& error() const { return m_error; }
    // Why the instance is not there, for a skip or failure message.
    std::string why_not() const { return m_skip.empty() ? m_error : "server kit unavailable: " + m_skip; }

    const Kit& operator*() const { return *m_kit; }
    const Kit* operator->() const { return &*m_kit; }

private:
    std::optional<Kit> m_kit;
    std::string m_skip;
    std::string m_error;
};

// A file or folder in the served tree; every folder on the way is made
// enterable for the server's account.
void put_file(const Kit& kit, const std::string& relative, const std::string& content);
void put_folder(const Kit& kit, const std::string& relative);

}  // namespace voradoriva::test::kit
