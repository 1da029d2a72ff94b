#include "config_store.h"

#include "file_io.h"
#include "logging.h"
#include "paths.h"
#include "platform/file_security.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace voradoriva::core {

namespace {

// The asterisk tells icacls that a SID follows; unlike the group's name, it is the same in every
// Windows language.
const char* const kUsersSid = "*S-1-5-32-545";

std::recursive_mutex g_change_mutex;

std::error_code write_config_bytes(const std::string& path, const std::string& bytes)
{
    if (const ConfigWriter writer = config_writer_seam().get())
        return writer(path, bytes);
    std::error_code ec = write_file_atomic(path, bytes);
    if (ec && is_permission_error(ec)) {
        // The repair grants only the file, so the folder may still refuse the
        // temporary file; the file itself can then be rewritten in place.
        std::error_code exists_ec;
        if (std::filesystem::is_regular_file(to_path(path), exists_ec))
            ec = write_file_in_place(path, bytes);
    }
    return ec;
}

bool counts_as_empty(const ConfigRecord& v)
{
    // Each type is tested before its get, which would throw on a mismatch. Null, "", false, 0, []
    // and {} count as empty.
    return v.is_null() || (v.is_string() && v.get<std::string>().empty()) || (v.is_boolean() && !v.get<bool>()) ||
           (v.is_number() && v == 0) || ((v.is_array() || v.is_object()) && v.empty());
}

}  // namespace

ConfigRecord default_configuration()
{
    ConfigRecord config = ConfigRecord::object();
    config["customer_id"] = "";
    config["computer_type"] = "";
    config["customer_name"] = "";
    // Stays null until store_audio_video_result puts true or false here, so "no result" differs
    // from "failed".
    config["audio_video_test_passed"] = nullptr;
    return config;
}

std::string serialize_configuration(const ConfigRecord& config)
{
    // ensure_ascii: the file stays pure ASCII; replacing invalid UTF-8 keeps a
    // bad value from making the whole save throw.
    return to_crlf(config.dump(4, ' ', true, nlohmann::json::error_handler_t::replace));
}

std::string config_text(const ConfigRecord& config, const std::string& key)
{
    auto it = config.find(key);
    if (it == config.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

platform::Seam<ConfigWriter>& config_writer_seam()
{
    static platform::Seam<ConfigWriter> seam;
    return seam;
}

namespace {

// What the repair grants: the file when there is one, else the folder while
// no file exists yet; nothing when something else holds the file's name.
std::string repair_target(const std::string& dir, const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(to_path(path), ec);
    if (status.type() == std::filesystem::file_type::regular)
        return path;
    if (status.type() == std::filesystem::file_type::not_found)
        return dir;
    return {};
}

// Once per path and process: a file another program holds open refuses every
// save, and each refusal must not grant again.
bool first_grant(const std::string& path)
{
    static std::mutex mutex;
    static std::set<std::string> granted;
    std::lock_guard lock(mutex);
    return granted.insert(path).second;
}

}  // namespace

void _grant_users_modify(const std::string& path)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("icacls");
    options.working_dir = platform::child_working_dir();
    options.args = {path, "/grant", std::string(kUsersSid) + ":(OI)(CI)M"};
    options.console = platform::ConsoleMode::NoWindow;
    platform::run_captured(options, std::chrono::seconds(30));  // result ignored by design
    log_info("Granted the local Users group modify rights on " + path);
}

std::error_code save_configuration(const ConfigRecord& config)
{
    std::lock_guard lock(g_change_mutex);
    const std::string dir = machine_data_dir();
    const std::string path = config_file_path();
    ensure_directory(dir);
    const std::string bytes = serialize_configuration(config);

    std::error_code ec = write_config_bytes(path, bytes);
    if (!ec)
        return ec;
    if (!is_permission_error(ec)) {
        log_error("Could not write " + path + ": " + ec.message());
        return ec;
    }
    // The repair is for a non-elevated run that an elevated one locked out.
    // An elevated save never grants: a user who holds the file open would
    // otherwise make an administrator hand out rights. The file when it
    // exists, the folder only while there is no file yet: a grant on the
    // folder is inherited by everything created there later.
    if (!platform::is_elevated())
        if (const std::string target = repair_target(dir, path); !target.empty() && first_grant(target))
            _grant_users_modify(target);
    ec = write_config_bytes(path, bytes);
    if (!ec)
        return ec;
    if (is_permission_error(ec))
        log_warning("Could not write " + path + " - insufficient permissions.");
    else
        log_error("Could not write " + path + ": " + ec.message());
    return ec;
}

ConfigRecord parse_configuration(std::string_view text)
{
    ConfigRecord config = default_configuration();
    auto parsed = ConfigRecord::parse(text, nullptr, false);
    // Malformed text parses to a discarded value, which is no object either. Only top-level
    // members are overlaid: unknown keys are kept, and a null in the file replaces its default.
    if (parsed.is_object())
        for (auto& [key, value] : parsed.items())
            config[key] = value;
    return config;
}

ConfigRecord load_configuration()
{
    std::lock_guard lock(g_change_mutex);
    ConfigRecord config = default_configuration();
    if (auto text = read_file(config_file_path()))
        config = parse_configuration(*text);
    if (counts_as_empty(config["customer_id"])) {
        auto value = platform::read_registry_value(platform::RegistryHive::LocalMachine, "SOFTWARE\\VelmorComputer",
                                                   "CustomerNumber");
        if (value && value->is_string && !value->data.empty()) {
            config["customer_id"] = value->data;
            // Stores the adopted number so that later loads find it in the file.
            // save_configuration does not load, so this cannot loop.
            save_configuration(config);
        }
    }
    return config;
}

ConfigRecord update_configuration(const std::function<void(ConfigRecord&)>& change, std::error_code* error)
{
    std::lock_guard lock(g_change_mutex);
    ConfigRecord config = load_configuration();
    change(config);
    const std::error_code saved = save_configuration(config);
    if (error)
        *error = saved;
    return config;
}

}  // namespace voradoriva::core
