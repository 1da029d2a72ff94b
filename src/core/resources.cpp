/*
 * Resolves resource files against a folder set at run time, or against the working directory while
 * none is set; a mutex guards the shared folder string.
 */
#include "resources.h"

#include "paths.h"

#include <filesystem>
#include <mutex>

namespace voradoriva::core {

namespace {
std::mutex g_mutex;
std::string g_dir;
}  // namespace

void set_resource_dir(const std::string& dir)
{
    std::lock_guard lock(g_mutex);
    // Made absolute now, so a later change of working directory does not move it.
    g_dir = to_utf8(std::filesystem::absolute(to_path(dir)));
}

std::string resource_dir()
{
    std::lock_guard lock(g_mutex);
    if (!g_dir.empty())
        return g_dir;
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : to_utf8(cwd);
}

std::string get_resource_path(const std::string& relative_path)
{
    std::string rel = relative_path;
    // Either separator is accepted and becomes the native one.
    for (auto& c : rel)
        if (c == '/' || c == '\\')
            c = static_cast<char>(std::filesystem::path::preferred_separator);
    return to_utf8(to_path(resource_dir()) / to_path(rel));
}

}  // namespace voradoriva::core
