#include "deployment_state.h"

#include "file_io.h"
#include "paths.h"
#include "platform/local_time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace voradoriva::core {

namespace {

using Json = nlohmann::ordered_json;

void write_state_file(const std::string& path, const std::string& bytes)
{
    // Errors are swallowed on purpose: only the resume offer is at stake.
    if (const StateWriter writer = state_writer_seam().get())
        writer(path, bytes);
    else
        write_file_atomic(path, bytes);
}

// Indents by 2 and escapes non-ASCII characters. The replace handler puts U+FFFD where a string is
// not valid UTF-8; the default handler would throw.
std::string dump(const Json& value) { return to_crlf(value.dump(2, ' ', true, Json::error_handler_t::replace)); }

std::string iso_now()
{
    auto now = std::chrono::system_clock::now();
    auto secs = std::chrono::floor<std::chrono::seconds>(now);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - secs).count();
    std::tm tm = platform::local_time(std::chrono::system_clock::to_time_t(secs));
    char buf[48];
    // std::tm counts years from 1900 and months from 0, so 2 March 2024 is held as 124, 2, 2 for
    // year, month and day, except that the day already counts from 1.
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The fraction is left out when it is zero. 250 microseconds after 12:30:05 gives
    // "12:30:05.000250", and the full second gives "12:30:05".
    if (micros != 0)
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%06lld", static_cast<long long>(micros));
    return buf;
}

// Has to know every word that is written as a status, since parse_state rejects a whole record
// over one it does not know.
bool is_status_word(const std::string& s)
{
    return s == "pending" || s == "success" || s == "failed" || s == "skipped" || s == "cancelled";
}

}  // namespace

std::string state_dir() { return machine_data_dir(); }
std::string state_file_path() { return join_path(state_dir(), "deployment_state.json"); }
std::string installed_programs_path() { return join_path(state_dir(), "installed_programs.json"); }

platform::Seam<StateWriter>& state_writer_seam()
{
    static platform::Seam<StateWriter> seam;
    return seam;
}

std::string serialize_state(const DeploymentState& state)
{
    // The ordered JSON type keeps members as they were inserted, so the file lists the tasks in
    // run order.
    Json root = Json::object();
    root["started_at"] = state.started_at;
    root["finished"] = state.finished;
    Json tasks = Json::object();
    for (const auto& task : state.tasks) {
        Json entry = Json::object();
        entry["name"] = task.name;
        entry["status"] = task.status;
        tasks[task.id] = std::move(entry);  // a repeated id shares one member
    }
    root["tasks"] = std::move(tasks);
    return dump(root);
}

std::string serialize_installed_programs(const std::vector<std::string>& ids) { return dump(Json(ids)); }

std::optional<DeploymentState> parse_state(const std::string& text)
{
    // With exceptions turned off, broken text gives a discarded value, which is not an object and
    // so fails the next check.
    Json root = Json::parse(text, nullptr, false);
    if (!root.is_object())
        return std::nullopt;
    auto started = root.find("started_at");
    auto finished = root.find("finished");
    auto tasks = root.find("tasks");
    if (started == root.end() || !started->is_string() || finished == root.end() || !finished->is_boolean() ||
        tasks == root.end() || !tasks->is_object())
        return std::nullopt;
    DeploymentState state;
    state.started_at = started->get<std::string>();
    state.finished = finished->get<bool>();
    for (const auto& [id, task] : tasks->items()) {
        // One malformed task rejects the whole record, so a caller gets either the full list or
        // nothing.
        if (!task.is_object())
            return std::nullopt;
        auto name = task.find("name");
        auto status = task.find("status");
        if (name == task.end() || !name->is_string() || status == task.end() || !status->is_string() ||
            !is_status_word(status->get<std::string>()))
            return std::nullopt;
        state.tasks.push_back({id, name->get<std::string>(), status->get<std::string>()});
    }
    return state;
}

DeploymentState start_state(const std::vector<StateTaskInput>& tasks)
{
    DeploymentState state;
    state.started_at = iso_now();
    for (const auto& task : tasks) {
        // A repeated id keeps its first place and takes the last name: A, B, A gives two entries,
        // A and B. This matches the file, where the id is the key.
        auto same = std::find_if(state.tasks.begin(), state.tasks.end(),
                                 [&](const DeploymentStateTask& t) { return t.id == task.id; });
        if (same == state.tasks.end())
            state.tasks.push_back({task.id, task.name, "pending"});
        else
            same->name = task.name;
    }
    ensure_directory(state_dir());
    write_state_file(state_file_path(), serialize_state(state));
    return state;
}

void update_task_status(DeploymentState& state, const std::string& task_id, const std::string& status)
{
    // An id that is not in the record changes no task, but the file is still rewritten. For an id
    // that ran twice, the later status stands.
    for (auto& task : state.tasks)
        if (task.id == task_id)
            task.status = status;
    write_state_file(state_file_path(), serialize_state(state));
}

void mark_finished(DeploymentState& state)
{
    state.finished = true;
    write_state_file(state_file_path(), serialize_state(state));
}

std::optional<DeploymentState> load_state()
{
    auto text = read_file(state_file_path());
    if (!text)
        return std::nullopt;
    return parse_state(*text);
}

std::optional<ResumeOffer> resume_offer(const DeploymentState& state)
{
    ResumeOffer offer;
    offer.total = static_cast<int>(state.tasks.size());
    for (const auto& task : state.tasks)
        if (task.status != "success") {
            offer.ids.insert(task.id);
            ++offer.remaining;
        }
    if (offer.remaining == 0)
        return std::nullopt;
    offer.done = offer.total - offer.remaining;
    return offer;
}

void clear_state()
{
    std::error_code ignored;
    // The error_code overload does not throw, and a file that is already gone is no error.
    std::filesystem::remove(to_path(state_file_path()), ignored);
}

std::vector<std::string> load_installed_programs()
{
    auto text = read_file(installed_programs_path());
    if (!text)
        return {};
    Json root = Json::parse(*text, nullptr, false);
    if (!root.is_array())
        return {};
    std::vector<std::string> ids;
    for (const auto& item : root) {
        // One entry that is not a string discards the whole list.
        if (!item.is_string())
            return {};
        ids.push_back(item.get<std::string>());
    }
    return ids;
}

void record_installed_program(const std::string& program_id)
{
    auto ids = load_installed_programs();
    // Installing a program again leaves the file untouched, so an id is not added twice.
    if (std::find(ids.begin(), ids.end(), program_id) != ids.end())
        return;
    ids.push_back(program_id);
    ensure_directory(state_dir());
    write_state_file(installed_programs_path(), serialize_installed_programs(ids));
}

}  // namespace voradoriva::core
