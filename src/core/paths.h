#pragma once

#include "core/expected.h"

#include <filesystem>
#include <string>

namespace voradoriva::core {

// UTF-8 text <-> filesystem path, the same on every OS.
std::filesystem::path to_path(const std::string& utf8);
std::string to_utf8(const std::filesystem::path& path);

// Joins with a backslash when the base is a Windows path (so the computed
// "C:\\VoradoRiva" stays one even on other systems), else natively.
std::string join_path(const std::string& base, const std::string& name);

// %PROGRAMDATA%\VoradoRiva, or C:\VoradoRiva when the variable is missing.
std::string machine_data_dir();
std::string config_file_path();
// %PROGRAMDATA% itself, or C:\ when the variable is missing: a folder where
// any account may create, but only administrators may rename or remove what
// another account created.
std::string program_data_dir();
std::string log_dir();

// An elevated run trusts what is in the machine data folder: one that another
// account owns (it was there first: the name is fixed) is taken over before
// anything is written into it. Not elevated, nothing happens. The value is
// what the log should say about it, empty when there was nothing to do.
Expected<std::string> secure_machine_data_dir();

// Creates the folder and its parents. Refuses a path that is not absolute on
// this OS, so a "C:\\..." path never becomes a folder in the working directory.
Expected<void> ensure_directory(const std::string& dir);

}  // namespace voradoriva::core
