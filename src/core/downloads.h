#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voradoriva::core {

// Largest piece written at once; a download holds no more of the file than
// the piece the connection just delivered.
inline constexpr std::size_t DOWNLOAD_PIECE_BYTES = 262'144;

// Where the page keeps its downloads: <user's temporary folder>/VoradoRiva/
// FileDownloads, or for an elevated run <machine data folder>/FileDownloads,
// which only administrators can change.
std::string DOWNLOAD_DIR();

// Makes DOWNLOAD_DIR ready for a download and returns it; empty, with
// `error` set, when it cannot be made. An elevated run keeps the folder only
// when no one but administrators can change it and otherwise makes it anew so.
std::string prepare_download_dir(std::string* error = nullptr);

// The folder the deployment scripts download into (their VORADORIVA_DOWNLOADS):
// %TEMP%\VoradoRivaDownloads, or for an elevated run <machine data
// folder>\ScriptDownloads, made administrators-only like DOWNLOAD_DIR. Empty
// when that folder cannot be made.
std::string prepare_script_download_dir(std::string* error = nullptr);

struct DownloadResult {
    bool ok = false;
    std::string error;  // the HTTP layer's or the file system's description when !ok
};

// Streams the file at `url` into `dest_path` (created or truncated). Blocks,
// for a worker thread. An HTTP status of 400 or more creates no file; a
// transfer cut short leaves what arrived.
DownloadResult download_file(const std::string& url, const std::string& dest_path);

// Why a listed name cannot be used as a local file name in the download
// folder (empty when it can): the server's names are outside input.
std::string download_name_problem(std::string_view name);

// The name as the page shows it: characters that would reorder its display
// (bidirectional controls) appear as "<U+202E>".
std::string visible_name(std::string_view name);

// True when DOWNLOAD_DIR exists and holds a regular file directly in it.
bool folder_has_files();

}  // namespace voradoriva::core
