/*
 * Reads and writes whole files as raw bytes, reporting failures by return value. Replacement goes
 * through a temporary file that takes the target's place once complete, while in-place writing and
 * appending share one helper that works on the target itself. Line ends are not converted on the
 * way, so text meant for Windows has to pass through to_crlf first.
 */
#include "file_io.h"

#include "paths.h"
#include "platform/file_security.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace voradoriva::core {

namespace fs = std::filesystem;

std::error_code write_file_atomic(const std::string& path, const std::string& bytes)
{
    static std::atomic<unsigned> counter{0};
    fs::path target = to_path(path);
    fs::path tmp = target;
    // Stays in the target's folder, so the replace does not cross volumes. The random value mixed
    // with a counter keeps simultaneous writers from sharing a temporary file.
    tmp += ".tmp" + std::to_string(std::random_device{}() ^ counter.fetch_add(1));
    std::error_code ec;
    {
        // The inner block closes the stream before the replace, which Windows could refuse while
        // the file is open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            ec = std::error_code(errno ? errno : EACCES, std::generic_category());
            return ec;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            ec = std::error_code(errno ? errno : EIO, std::generic_category());
            out.close();
            fs::remove(tmp, ec);
            return std::make_error_code(std::errc::io_error);
        }
    }
    // Windows refuses to replace a file that someone (a reader, a virus
    // scanner) holds open for a moment; try again briefly before giving up.
    // The replace keeps the old file's access list (a repaired grant stays).
    for (int attempt = 0; attempt < 20; ++attempt) {
        ec = platform::replace_file(to_utf8(tmp), path);
        // Only permission errors are retried; others end the loop at once. Twenty attempts block
        // the caller for about 200 ms of waiting.
        if (!ec || !is_permission_error(ec))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The new content is discarded here.
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
    }
    return ec;
}

namespace {

std::error_code write_with_mode(const std::string& path, const std::string& bytes, std::ios::openmode mode)
{
    std::ofstream out(to_path(path), std::ios::binary | mode);
    if (!out)
        return std::error_code(errno ? errno : EACCES, std::generic_category());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, so a failure while flushing the buffer is also reported.
    out.close();
    if (!out)
        return std::make_error_code(std::errc::io_error);
    return {};
}

}  // namespace

// Truncates first, so a failed write loses the old content and a reader may see a partial file;
// write_file_atomic avoids both.
std::error_code write_file_in_place(const std::string& path, const std::string& bytes)
{
    return write_with_mode(path, bytes, std::ios::trunc);
}

// An empty file gives an empty string, while nothing means it could not be opened or read.
std::optional<std::string> read_file(const std::string& path)
{
    std::ifstream in(to_path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

std::error_code append_file(const std::string& path, const std::string& bytes)
{
    return write_with_mode(path, bytes, std::ios::app);
}

// "a\nb\r\n" becomes "a\r\nb\r\n": existing pairs are kept, so converting twice changes nothing.
std::string to_crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

bool is_permission_error(const std::error_code& ec)
{
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
}

}  // namespace voradoriva::core
