#include "support_env.h"

#include "core/paths.h"
#include "platform/environment.h"
#include "platform/process.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace voradoriva::test {

namespace fs = std::filesystem;

namespace {
// The Windows tools are answered by the stand-ins each test puts on PATH; a
// test of the real resolution turns this off in its own process.
const platform::Seam<bool>::Override g_tools_from_path(platform::system_tools_from_path_seam(), true);
}  // namespace

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        auto name = "vr-test-" + std::to_string(rd()) + "-" + std::to_string(counter++);
        // UTF-8 both ways: the temporary folder may lie under a non-ASCII user name.
        m_path = core::to_path(platform::temp_dir()) / name;
        std::error_code ec;
        // True only when the folder was newly made, so a name already taken leads to another round
        // with a new random number and count.
        if (fs::create_directories(m_path, ec))
            break;
    }
}

std::string TempDir::str() const { return core::to_utf8(m_path); }

TempDir::~TempDir()
{
    // The error_code form keeps the destructor from throwing when a file in the folder cannot be
    // removed.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, std::optional<std::string> value)
    : m_name(name), m_old(platform::get_env(name))
{
    // Unset and empty are different states here: nullopt removes the variable, while "" is passed
    // on as a value.
    if (value)
        platform::set_env(name, *value);
    else
        platform::unset_env(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        platform::set_env(m_name, *m_old);
    else
        platform::unset_env(m_name);
}

std::string helper_path() { return VR_TEST_HELPER_PATH; }

namespace {
std::string sh_quote(const std::string& s)
{
    // Nothing is special to the shell within single quotes except the quote itself, which is
    // written by closing, escaping and reopening: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

bool ends_with_exe(const std::string& s)
{
    if (s.size() < 4)
        return false;
    // Compared in lower case, so "TOOL.EXE" counts too. The cast to unsigned char is needed
    // because tolower is undefined for negative values.
    std::string tail = s.substr(s.size() - 4);
    for (auto& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".exe";
}
}  // namespace

void install_standin(const fs::path& dir, const std::string& tool, const std::vector<std::string>& actions)
{
    fs::create_directories(dir);
    if (ends_with_exe(helper_path())) {
        // Windows runs no shell scripts, and a batch file would re-parse the
        // arguments by cmd's rules; a copy of the helper gets them exactly.
        std::string name = ends_with_exe(tool) ? tool : tool + ".exe";
        fs::copy_file(helper_path(), dir / name, fs::copy_options::overwrite_existing);
        // The actions lie beside the copy, one per line, so an action must not contain a line
        // break: "reg" gives reg.exe and reg.exe.standin.
        std::ofstream list(dir / (name + ".standin"), std::ios::binary | std::ios::trunc);
        for (const auto& a : actions)
            list << a << "\n";
        return;
    }
    auto file = dir / tool;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // exec puts the helper in the shell's place, so its exit code and any signal sent to the tool
    // are the helper's own.
    out << "#!/bin/sh\nexec " << sh_quote(helper_path());
    for (const auto& a : actions)
        out << " " << sh_quote(a);
    out << " --args \"$@\"\n";
    // Closed before anyone can run it: the script must be fully written, and Linux refuses to
    // execute a file still open for writing.
    out.close();
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void install_powershell_behind_cmd(const fs::path& dir, const std::string& record,
                                   const std::vector<std::string>& actions)
{
    // Recording comes first, so the call is noted even when a later action ends the helper.
    std::vector<std::string> all{"record-line", record};
    all.insert(all.end(), actions.begin(), actions.end());
    install_standin(dir, on_windows() ? "powershell.exe" : "cmd.exe", all);
}

std::string cmd_record(const std::string& line)
{
    // cmd.exe hands the rest of its line on as it stands.
    const std::string program = "powershell ";
    if (on_windows())
        return line.rfind(program, 0) == 0 ? line.substr(program.size()) : line;
    return "/c " + line;
}

ScopedPath::ScopedPath(const fs::path& dir) : m_old(platform::get_env("PATH").value_or(""))
{
    platform::set_env("PATH", core::to_utf8(dir) + platform::path_list_separator() + m_old);
}

ScopedPath::~ScopedPath() { platform::set_env("PATH", m_old); }

bool on_windows() { return platform::path_list_separator() == ';'; }

bool set_registry_value(const std::string& key, const std::string& name, const std::string& type,
                        const std::string& data, std::string* error)
{
    if (on_windows()) {
        platform::ProcessOptions reg;
        reg.program = "reg";
        reg.working_dir = platform::child_working_dir();
        reg.console = platform::ConsoleMode::NoWindow;
        reg.args = {"add", key};
        if (name.empty())
            reg.args.push_back("/ve");
        else
            reg.args.insert(reg.args.end(), {"/v", name});
        // /f makes reg overwrite without asking; a question would hold the run until the time
        // limit.
        reg.args.insert(reg.args.end(), {"/t", type, "/d", data, "/f"});
        auto run = platform::run_captured(reg, std::chrono::seconds(60));
        if (run && !run->timed_out && run->exit_code == 0)
            return true;
        if (error)
            *error = run ? run->out + run->err + " exit " + std::to_string(run->exit_code)
                         : run.error().message + " exit 0";
        return false;
    }
    auto file = platform::get_env("VORADORIVA_REGISTRY_FILE");
    if (!file || file->empty()) {
        if (error)
            *error = "VORADORIVA_REGISTRY_FILE is not set";
        return false;
    }
    // With exceptions off, a missing, empty or broken file parses to a discarded value, which is
    // no object, and the registry starts out empty.
    auto doc = nlohmann::json::parse(read_text(*file), nullptr, false);
    if (!doc.is_object())
        doc = nlohmann::json::object();
    nlohmann::json value = {{"type", type}};
    // Base 0 takes the radix from the prefix, so "16" and "0x10" both store the number 16. Text
    // that is no number throws.
    if (type == "REG_DWORD")
        value["data"] = std::stoul(data, nullptr, 0);
    else
        value["data"] = data;
    // The layout is key, then value name, then type and data; other values under the key are kept.
    doc[key][name] = value;
    write_text(*file, doc.dump(2));
    return true;
}

void delete_registry_key(const std::string& key)
{
    if (on_windows()) {
        platform::ProcessOptions reg;
        reg.program = "reg";
        reg.working_dir = platform::child_working_dir();
        reg.console = platform::ConsoleMode::NoWindow;
        reg.args = {"delete", key, "/f"};
        // The result is ignored, so deleting a key that does not exist is no error.
        platform::run_captured(reg, std::chrono::seconds(60));
        return;
    }
    auto file = platform::get_env("VORADORIVA_REGISTRY_FILE");
    if (!file || file->empty())
        return;
    auto doc = nlohmann::json::parse(read_text(*file), nullptr, false);
    // erase returns how many entries it removed, so the file is rewritten only if the key was
    // there.
    if (doc.is_object() && doc.erase(key))
        write_text(*file, doc.dump(2));
}

std::string read_text(const fs::path& p)
{
    // Binary mode keeps "\r\n" as it stands. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_text(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace voradoriva::test
