#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace voradoriva::core {

// Replaces the whole file: writes a temporary file in the same folder and
// puts it in the target's place, so a crash never leaves a torn file. The
// replaced file's access list stays. A failed write removes its temporary file.
std::error_code write_file_atomic(const std::string& path, const std::string& bytes);

// Truncates and rewrites the file where it is: needs only the file's rights,
// not the folder's, at the price of a torn file after a crash.
std::error_code write_file_in_place(const std::string& path, const std::string& bytes);

std::optional<std::string> read_file(const std::string& path);

// Appends and closes again (logs are opened per entry).
std::error_code append_file(const std::string& path, const std::string& bytes);

// "\n" -> "\r\n" for text files (existing "\r\n" kept).
std::string to_crlf(const std::string& text);

bool is_permission_error(const std::error_code& ec);

}  // namespace voradoriva::core
