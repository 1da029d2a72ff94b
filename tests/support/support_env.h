#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voradoriva::test {

// A fresh temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets (or unsets, with nullopt) environment variables for the scope.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, std::optional<std::string> value);
    ~ScopedEnv();

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

std::string helper_path();

// Puts a stand-in named `tool` into `dir`: it runs the test helper with
// `actions` and the tool's own arguments after "--args".
void install_standin(const std::filesystem::path& dir, const std::string& tool,
                     const std::vector<std::string>& actions);

// Prepends `dir` to PATH for the scope.
class ScopedPath {
public:
    explicit ScopedPath(const std::filesystem::path& dir);
    ~ScopedPath();

private:
    std::string m_old;
};

std::string read_text(const std::filesystem::path& p);
void write_text(const std::filesystem::path& p, const std::string& text);

}  // namespace voradoriva::test
