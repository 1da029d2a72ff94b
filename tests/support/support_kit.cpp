#include "support_kit.h"

#include "platform/environment.h"
#include "platform/process.h"
#include "support_env.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace voradoriva::test::kit {

namespace {

// The kit runs Apache as root on Linux; /proc tells both without OS headers.
bool running_as_linux_root()
{
    // The Uid line lists the real user id first, after a tab that >> skips. Where /proc is missing
    // the loop never runs and the answer is false.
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

bool windows_program() { return helper_path().ends_with(".exe"); }

// The instance test-wine.sh started for the Windows tests, as Wine names it.
std::string shared_run_dir()
{
    const std::string dir = platform::get_env("VR_KIT_RUN_DIR").value_or("");
    return dir.empty() || dir[0] != '/' ? dir : "Z:" + dir;
}

bool installed(const std::string& tool)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"})
        if (fs::exists(fs::path(dir) / tool))
            return true;
    return false;
}

}  // namespace

std::map<std::string, std::string> read_env(const fs::path& run_dir)
{
    const fs::path file = run_dir / "kit.env";
    std::map<std::string, std::string> vars;
    std::ifstream env(file);
    for (std::string line; std::getline(env, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (auto eq = line.find('='); eq != std::string::npos && eq > 0) {
            std::string value = line.substr(eq + 1);
            // Unix paths of the kit, seen from a Windows program under Wine.
            if (windows_program() && !value.empty() && value[0] == '/')
                value = "Z:" + value;
            vars[line.substr(0, eq)] = value;
        }
    }
    return vars;
}

namespace {

void make_enterable(const Kit& kit, const fs::path& dir)
{
    // Goes up from dir to the docroot itself, so dir must be the docroot or lie below it: the walk
    // ends only at the docroot's parent.
    for (fs::path p = dir; p != kit.docroot().parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
}

fs::path in_docroot(const Kit& kit, const std::string& relative)
{
    // The bytes are taken as UTF-8 whatever the locale. A leading slash in relative would replace
    // the docroot instead of extending it.
    return kit.docroot() / fs::path(std::u8string(relative.begin(), relative.end()));
}

}  // namespace

std::string Kit::var(const std::string& name) const
{
    auto it = vars.find(name);
    return it == vars.end() ? std::string() : it->second;
}

fs::path Kit::stored(const std::string& category, const std::string& filename) const
{
    return storage_dir() / category / filename;
}

std::vector<fs::path> Kit::stored_files(const std::string& category) const
{
    std::vector<fs::path> files;
    std::error_code ec;
    // An absent category sets ec and gives an empty list; an error on the way ends the walk with
    // the files found so far.
    for (fs::recursive_directory_iterator it(storage_dir() / category, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    return files;
}

std::string Kit::totp() const
{
    platform::ProcessOptions options;
    options.program = "php";
    options.working_dir = platform::child_working_dir();
    options.args = {(kit_dir() / "totp.php").string(), run_dir};
    auto run = platform::run_captured(options, std::chrono::seconds(30));
    std::string code = run ? run->out : std::string();
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r'))
        code.pop_back();
    return code;
}

fs::path kit_dir() { return VR_KIT_DIR; }

std::optional<std::string> unavailable()
{
    // A Windows program under Wine cannot start the kit's shell scripts
    // (Wine starts Windows programs only): it uses the one instance the test
    // command started beside Wine, if there is one.
    if (windows_program())
        return shared_run_dir().empty()
                   ? std::optional<std::string>("the kit's start script is a Linux shell script, which a program "
                                                "under Wine cannot start, and no instance was handed over "
                                                "(VR_KIT_RUN_DIR)")
                   : std::nullopt;
    if (!fs::exists(kit_dir() / "start-kit.sh"))
        return "server kit missing: " + (kit_dir() / "start-kit.sh").string();
    if (!running_as_linux_root())
        return std::string("the server kit starts Apache as root on Linux; run the tests as root there");
    for (const char* tool : {"apache2", "php", "openssl"})
        if (!installed(tool))
            return std::string(tool) + " is not installed (tools/install-deps.sh)";
    return std::nullopt;
}

std::optional<Kit> start(const std::vector<std::string>& args, std::string* error)
{
    if (windows_program()) {
        if (!args.empty() || shared_run_dir().empty()) {
            if (error)
                *error = "under Wine only the instance the test command started, with its defaults, is there";
            return std::nullopt;
        }
        Kit kit;
        kit.run_dir = shared_run_dir();
        kit.vars = read_env(kit.run_dir);
        kit.shared = true;
        return kit;
    }
    platform::ProcessOptions options;
    options.program = (kit_dir() / "start-kit.sh").string();
    options.working_dir = platform::child_working_dir();
    options.args = args;
    auto run = platform::run_captured(options, std::chrono::minutes(3));
    const std::string out = run ? run->out : std::string();
    std::string dir = out.substr(0, out.find('\n'));
    if (!dir.empty() && dir.back() == '\r')
        dir.pop_back();
    auto fail = [&](const std::string& why) -> std::optional<Kit> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!run || run->exit_code != 0 || dir.empty())
        return fail("start-kit.sh failed: " + (run ? run->err : run.error().message));
    Kit kit;
    kit.run_dir = dir;
    kit.vars = read_env(dir);
    if (kit.base_url().empty()) {
        stop(kit);
        return fail("start-kit.sh wrote no usable kit.env in " + dir);
    }
    return kit;
}

void stop(const Kit& kit)
{
    if (kit.shared)
        return;  // the test command stops it
    platform::ProcessOptions options;
    options.program = (kit_dir() / "stop-kit.sh").string();
    options.working_dir = platform::child_working_dir();
    options.args = {kit.run_dir};
    platform::run_captured(options, std::chrono::minutes(1));
    std::error_code ec;
    fs::remove_all(kit.run_dir, ec);
}

bool Instance::start(const std::vector<std::string>& args)
{
    stop();
    // why_not() prefers m_skip, so a skip reason left from an earlier call would hide a new error.
    m_skip.clear();
    m_error.clear();
    if (auto why = unavailable()) {
        m_skip = *why;
        return false;
    }
    m_kit = kit::start(args, &m_error);
    return m_kit.has_value();
}

void Instance::stop()
{
    if (m_kit)
        kit::stop(*m_kit);
    m_kit.reset();
}

void put_file(const Kit& kit, const std::string& relative, const std::string& content)
{
    const fs::path file = in_docroot(kit, relative);
    fs::create_directories(file.parent_path());
    make_enterable(kit, file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

void put_folder(const Kit& kit, const std::string& relative)
{
    const fs::path dir = in_docroot(kit, relative);
    fs::create_directories(dir);
    make_enterable(kit, dir);
}

}  // namespace voradoriva::test::kit
