#pragma once

#include "core/service_keys.h"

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
    std::string str() const;  // UTF-8
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Holds the given service keys for the scope, then the earlier ones again.
class ScopedServiceKeys {
public:
    explicit ScopedServiceKeys(const core::ServiceKeys& keys) { core::set_service_keys(keys); }
    ~ScopedServiceKeys() { core::set_service_keys(m_old); }
    ScopedServiceKeys(const ScopedServiceKeys&) = delete;
    ScopedServiceKeys& operator=(const ScopedServiceKeys&) = delete;

private:
    core::ServiceKeys m_old = core::service_key_environment();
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

// The temporary folder for the program under test: TMPDIR on Linux, TMP and
// TEMP on Windows (where the system's temporary path comes from).
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& dir) : m_tmpdir("TMPDIR", dir), m_tmp("TMP", dir), m_temp("TEMP", dir)
    {
    }

private:
    ScopedEnv m_tmpdir, m_tmp, m_temp;
};

std::string helper_path();

// Puts a stand-in named `tool` into `dir`: it runs the test helper with
// `actions` and the tool's own arguments after "--args". On Windows it is a
// copy of the helper named `tool`.exe.
void install_standin(const std::filesystem::path& dir, const std::string& tool,
                     const std::vector<std::string>& actions);

// For what the program runs as "cmd.exe /c powershell ...": on Linux a
// stand-in cmd.exe; on Windows the system's own cmd.exe, which runs a
// stand-in powershell.exe from `dir` (first on PATH). Either appends one line
// per call to `record` (see cmd_record) and then carries out `actions`.
void install_powershell_behind_cmd(const std::filesystem::path& dir, const std::string& record,
                                   const std::vector<std::string>& actions);
// The line install_powershell_behind_cmd records for the command line
// `line` ("powershell -NoProfile ..."): what the stand-in got.
std::string cmd_record(const std::string& line);

// Prepends `dir` to PATH for the scope.
class ScopedPath {
public:
    explicit ScopedPath(const std::filesystem::path& dir);
    ~ScopedPath();

private:
    std::string m_old;
};

// True when the tests run as a Windows program (natively or under Wine).
bool on_windows();

// Writes one registry value, e.g. ("HKLM\\SOFTWARE\\X", "Name", "REG_SZ", "text"):
// on Windows into the real registry through reg.exe, elsewhere into the
// stand-in file named by VORADORIVA_REGISTRY_FILE. An empty name is the
// key's default value. Returns false with the reason in `error`.
bool set_registry_value(const std::string& key, const std::string& name, const std::string& type,
                        const std::string& data, std::string* error = nullptr);
// Removes a key written by set_registry_value (reg.exe on Windows).
void delete_registry_key(const std::string& key);

std::string read_text(const std::filesystem::path& p);
void write_text(const std::filesystem::path& p, const std::string& text);

}  // namespace voradoriva::test
