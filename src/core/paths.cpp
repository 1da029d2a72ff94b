#include "paths.h"

#include "platform/environment.h"
#include "platform/file_security.h"

#include <cctype>

namespace voradoriva::core {

std::filesystem::path to_path(const std::string& utf8)
{
    // char8_t text makes the path constructor read UTF-8; plain char would be read in the ANSI
    // code page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string to_utf8(const std::filesystem::path& path)
{
    auto s = path.u8string();
    return std::string(s.begin(), s.end());
}

namespace {
bool looks_like_windows_path(const std::string& p)
{
    // The cast keeps isalpha defined for bytes above 0x7F. "C:" matches here; "srv\share" matches
    // by its backslash, "a/b\c" does not.
    bool drive = p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
    return drive || (p.find('\\') != std::string::npos && p.find('/') == std::string::npos);
}
}  // namespace

std::string join_path(const std::string& base, const std::string& name)
{
    if (looks_like_windows_path(base) && !platform::is_native_absolute(base)) {
        if (!base.empty() && (base.back() == '\\' || base.back() == '/'))
            return base + name;
        return base + "\\" + name;
    }
    return to_utf8(to_path(base) / to_path(name));
}

std::string machine_data_dir()
{
    auto root = platform::get_env("PROGRAMDATA");
    if (!root || root->empty())
        return "C:\\VoradoRiva";
    return join_path(*root, "VoradoRiva");
}

std::string program_data_dir()
{
    auto root = platform::get_env("PROGRAMDATA");
    return root && !root->empty() ? *root : std::string("C:\\");
}

std::string config_file_path() { return join_path(machine_data_dir(), "velmor_config.json"); }

std::string log_dir() { return join_path(machine_data_dir(), "logs"); }

Expected<std::string> secure_machine_data_dir()
{
    const std::string dir = machine_data_dir();
    if (!platform::is_elevated() || !platform::is_native_absolute(dir) ||
        platform::directory_owner_state(dir) != platform::OwnerState::Foreign)
        return std::string();
    if (auto taken = platform::take_over_directory(dir); !taken)
        return Error{"Could not take over the data folder " + dir + ": " + taken.error().message};
    return "The data folder " + dir +
           " belonged to another account; it now belongs to the administrators and its access rights "
           "were set anew.";
}

Expected<void> ensure_directory(const std::string& dir)
{
    if (!platform::is_native_absolute(dir))
        return Error{"not an absolute path on this system: " + dir};
    std::error_code ec;
    std::filesystem::create_directories(to_path(dir), ec);
    if (ec)
        return Error{ec.message(), ec.value()};
    return {};
}

}  // namespace voradoriva::core
