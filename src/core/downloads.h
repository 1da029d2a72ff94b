#pragma once

#include "core/expected.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Makes DOWNLOAD_DIR ready for a download and returns it, or why it cannot be
// made. An elevated run keeps the folder only when no one but administrators
// can change it and otherwise makes it anew so.
Expected<std::string> prepare_download_dir();

// The folder the deployment scripts download into (their VORADORIVA_DOWNLOADS):
// %TEMP%\VoradoRivaDownloads, or for an elevated run <machine data
// folder>\ScriptDownloads, made administrators-only like DOWNLOAD_DIR; an
// error when that folder cannot be made.
Expected<std::string> prepare_script_download_dir();

// The code of a download's error when the caller stopped it; the part file
// is gone then. Other errors carry the HTTP status where the server answered
// with one, else 0, and the HTTP layer's or the file system's description.
inline constexpr int DOWNLOAD_CANCELLED = -1;

// Where a running download stands.
struct DownloadProgress {
    std::uint64_t received = 0;
    std::uint64_t total = 0;  // the length the server declared; 0 when it gave none
    std::chrono::milliseconds elapsed{0};
};

// The shortest time between two progress reports of one download.
inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{250};

// A byte count with its unit: "74 B", "12.3 KB", "12.3 MB", "3.1 GB" (1024-based).
std::string byte_size_text(std::uint64_t bytes);
// 0 to 100, or -1 without a declared length.
int progress_percent(const DownloadProgress& progress);
// Seconds still to go at the average speed so far, or -1 when unknown.
std::int64_t seconds_left(const DownloadProgress& progress);
// The row's line: "45% · 12.3 MB of 3.1 GB · 2.1 MB/s · 3 min left", or
// "12.3 MB · 2.1 MB/s" without a declared length.
std::string progress_text(const DownloadProgress& progress);

using ProgressFn = std::function<void(const DownloadProgress&)>;

// Streams the file at `url` into `dest_path` (created or truncated). Blocks,
// for a worker thread. An HTTP status of 400 or more creates no file; a
// transfer cut short leaves what arrived. `on_progress` hears of the transfer
// at most once per PROGRESS_INTERVAL; a set `cancel` stops it and removes
// the part file.
Expected<void> download_file(const std::string& url, const std::string& dest_path, const ProgressFn& on_progress = {},
                             const std::atomic<bool>* cancel = nullptr);

// Why a listed name cannot be used as a local file name in the download
// folder (empty when it can): the server's names are outside input.
std::string download_name_problem(std::string_view name);

// The name as the page shows it: characters that would reorder its display
// (bidirectional controls) appear as "<U+202E>".
std::string visible_name(std::string_view name);

// True when DOWNLOAD_DIR exists and holds a regular file directly in it.
bool folder_has_files();

}  // namespace voradoriva::core
