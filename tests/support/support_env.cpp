#include "support_env.h"

#include "platform/environment.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace voradoriva::test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        auto name = "vr-test-" + std::to_string(rd()) + "-" + std::to_string(counter++);
        m_path = fs::path(platform::temp_dir()) / name;
        std::error_code ec;
        if (fs::create_directories(m_path, ec))
            break;
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, std::optional<std::string> value)
    : m_name(name), m_old(platform::get_env(name))
{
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
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}
}  // namespace

void install_standin(const fs::path& dir, const std::string& tool, const std::vector<std::string>& actions)
{
    fs::create_directories(dir);
    auto file = dir / tool;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\nexec " << sh_quote(helper_path());
    for (const auto& a : actions)
        out << " " << sh_quote(a);
    out << " --args \"$@\"\n";
    out.close();
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

ScopedPath::ScopedPath(const fs::path& dir) : m_old(platform::get_env("PATH").value_or(""))
{
    platform::set_env("PATH", dir.string() + platform::path_list_separator() + m_old);
}

ScopedPath::~ScopedPath() { platform::set_env("PATH", m_old); }

std::string read_text(const fs::path& p)
{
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
