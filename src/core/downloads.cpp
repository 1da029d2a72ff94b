#include "downloads.h"

#include "console_decode.h"
#include "http.h"
#include "paths.h"
#include "platform/environment.h"
#include "platform/file_security.h"
#include "utf8.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

namespace voradoriva::core {

namespace {

// Streams need not set errno when they fail, hence the fallback text. Callers zero errno before
// the operation, or an older, unrelated error could be reported.
std::string errno_text()
{
    const int e = errno;
    return e ? std::generic_category().message(e) : std::string("input/output error");
}

// Writes each piece of the body as it arrives, straight through to the OS:
// the piece is still in the cache from its decryption, which makes this
// faster than collecting larger blocks. The file exists only once the status
// said the body is the file.
class FileSink {
public:
    explicit FileSink(std::string path) : m_path(std::move(path)) {}

    bool open()
    {
        // Turns buffering off before opening, since a standard library may ignore the request once
        // the file is open.
        m_out.rdbuf()->pubsetbuf(nullptr, 0);
        errno = 0;
        m_out.open(to_path(m_path), std::ios::binary | std::ios::trunc);
        if (!m_out) {
            m_error = "cannot create " + m_path + ": " + errno_text();
            return false;
        }
        m_opened = true;
        return true;
    }

    // Splits large deliveries: 600,000 bytes become two writes of 262,144 and one of 75,712. A
    // size of 0 writes nothing and succeeds.
    bool take(const char* data, std::size_t size)
    {
        while (size > 0) {
            const std::size_t n = size < DOWNLOAD_PIECE_BYTES ? size : DOWNLOAD_PIECE_BYTES;
            errno = 0;
            m_out.write(data, static_cast<std::streamsize>(n));
            if (!m_out) {
                m_error = "cannot write " + m_path + ": " + errno_text();
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }

    // Closes also after a failed transfer, so the part that arrived stays.
    void finish()
    {
        if (!m_opened)
            return;
        errno = 0;
        m_out.close();
        // Closing can itself reveal a write failure. An earlier error is kept, as it is closer to
        // the cause.
        if (m_out.fail() && m_error.empty())
            m_error = "cannot write " + m_path + ": " + errno_text();
        m_opened = false;
    }

    const std::string& error() const { return m_error; }

private:
    std::string m_path;
    std::ofstream m_out;
    std::string m_error;
    bool m_opened = false;
};

// The code points of valid UTF-8 text.
std::u32string code_points(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Unicode's Bidi_Control characters: they reorder what follows, so
// "Invoice<U+202E>fdp.exe" shows as a PDF.
bool is_bidi_control(char32_t cp)
{
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

bool is_reserved_device_name(std::string_view name)
{
    // Windows opens a device for these, with or without an extension; it
    // counts the superscripts one to three as digits of COM and LPT.
    std::u32string stem = code_points(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == U' ')
        stem.pop_back();
    for (auto& c : stem)
        if (c >= U'a' && c <= U'z')
            c -= 32;
    if (stem == U"CON" || stem == U"PRN" || stem == U"AUX" || stem == U"NUL" || stem == U"CONIN$" || stem == U"CONOUT$")
        return true;
    const bool digit = stem.size() == 4 && ((stem[3] >= U'0' && stem[3] <= U'9') || stem[3] == U'\u00B9' ||
                                            stem[3] == U'\u00B2' || stem[3] == U'\u00B3');
    return digit && (stem.compare(0, 3, U"COM") == 0 || stem.compare(0, 3, U"LPT") == 0);
}

}  // namespace

std::string DOWNLOAD_DIR()
{
    if (platform::is_elevated())
        return join_path(machine_data_dir(), "FileDownloads");
    return join_path(join_path(platform::temp_dir(), "VoradoRiva"), "FileDownloads");
}

namespace {

// An elevated run starts what it downloads as administrator: the folder must
// be one no other account can change between the download and the start.
// A folder made so earlier is kept with its files; anything else in its
// place (a folder a user created first, a link) is replaced.
Expected<std::string> prepare_folder(const std::string& dir)
{
    if (!platform::is_elevated()) {
        if (auto made = ensure_directory(dir); !made)
            return made.error();
        return dir;
    }
    // One at a time: a second download must not make anew the folder the
    // first is writing into. A folder made so in this run stays trusted while
    // it is still a plain folder of ours (also where the system cannot read
    // its descriptor back).
    static std::mutex mutex;
    static std::set<std::string> made;
    std::lock_guard lock(mutex);
    if (platform::has_protected_security(dir) ||
        (made.count(dir) && platform::directory_owner_state(dir) == platform::OwnerState::Trusted))
        return dir;
    Expected<void> ready = ensure_directory(machine_data_dir());
    if (ready)
        ready = platform::create_protected_directory(dir);
    if (!ready)
        return Error{"cannot create " + dir + ": " + ready.error().message};
    made.insert(dir);
    return dir;
}

}  // namespace

Expected<std::string> prepare_download_dir() { return prepare_folder(DOWNLOAD_DIR()); }

Expected<std::string> prepare_script_download_dir()
{
    if (platform::is_elevated())
        return prepare_folder(join_path(machine_data_dir(), "ScriptDownloads"));
    // Not elevated, the scripts make the folder themselves when they need it.
    return join_path(platform::temp_dir(), "VoradoRivaDownloads");
}

std::string byte_size_text(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Rounded before the unit is chosen, so 1023.96 KB reads "1.0 MB".
    while (value >= 1023.95 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

int progress_percent(const DownloadProgress& progress)
{
    if (progress.total == 0)
        return -1;
    if (progress.received >= progress.total)
        return 100;
    return static_cast<int>(static_cast<double>(progress.received) * 100 / static_cast<double>(progress.total));
}

std::int64_t seconds_left(const DownloadProgress& progress)
{
    if (progress.total == 0 || progress.received == 0 || progress.elapsed.count() <= 0)
        return -1;
    if (progress.received >= progress.total)
        return 0;
    const double per_ms = static_cast<double>(progress.received) / static_cast<double>(progress.elapsed.count());
    return static_cast<std::int64_t>(
        std::ceil(static_cast<double>(progress.total - progress.received) / per_ms / 1000));
}

namespace {

std::string time_left_text(std::int64_t seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " s left";
    const std::int64_t minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return std::to_string(minutes) + " min left";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min left";
}

}  // namespace

std::string progress_text(const DownloadProgress& progress)
{
    const char* const dot = " \u00b7 ";
    std::string text;
    if (progress.total) {
        text = std::to_string(progress_percent(progress)) + "%" + dot + byte_size_text(progress.received) + " of " +
               byte_size_text(progress.total);
    } else {
        text = byte_size_text(progress.received);
    }
    // A speed needs some time behind it; the first moments show none.
    if (progress.elapsed.count() > 0 && progress.received > 0) {
        const auto per_second = static_cast<std::uint64_t>(static_cast<double>(progress.received) * 1000 /
                                                           progress.elapsed.count());
        text += dot + byte_size_text(per_second) + "/s";
        if (const std::int64_t left = seconds_left(progress); left >= 0)
            text += dot + time_left_text(left);
    }
    return text;
}

Expected<void> download_file(const std::string& url, const std::string& dest_path, const ProgressFn& on_progress,
                             const std::atomic<bool>* cancel)
{
    HttpClient* client = http_client();
    if (!client)
        return Error{"no HTTP client"};
    FileSink sink(dest_path);
    HttpRequest request;
    request.url = url;
    request.connect_timeout = std::chrono::seconds(30);
    request.read_timeout = std::chrono::seconds(30);
    request.follow_redirects = true;
    request.max_body_bytes = 0;  // streamed to the file: any size
    request.on_response = [&sink](long status, const std::string&) { return status < 400 && sink.open(); };
    request.on_data = [&sink](const char* data, std::size_t size) { return sink.take(data, size); };
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> last_report;
    request.on_progress = [&](std::uint64_t received, std::uint64_t total) {
        if (cancelled())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (on_progress && (!last_report || now - *last_report >= PROGRESS_INTERVAL)) {
            last_report = now;
            on_progress({received, total, std::chrono::duration_cast<std::chrono::milliseconds>(now - start)});
        }
        return true;
    };
    HttpResponse response = client->perform(request);
    sink.finish();

    if (cancelled()) {
        // Whatever came, also a transfer that ended while the cancel was on its way.
        std::error_code ec;
        std::filesystem::remove(to_path(dest_path), ec);
        return Error{"cancelled", DOWNLOAD_CANCELLED};
    }
    if (response.status >= 400)
        return Error{response.status_error(), static_cast<int>(response.status)};
    if (!sink.error().empty())
        return Error{sink.error()};
    if (!response.completed)
        return Error{response.error.empty() ? "download failed" : response.error};
    return {};
}

std::string download_name_problem(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return "not a file name";
    for (char c : name) {
        if (c == '\\' || c == '/' || c == ':')
            return "the name holds a path separator or drive mark";
        if (static_cast<unsigned char>(c) < 0x20)
            return "the name holds a control character";
    }
    if (!is_valid_utf8(name))
        return "the name is not valid text";
    for (char32_t cp : code_points(name))
        if (is_bidi_control(cp))
            return "the name holds characters that change the order in which it is shown";
    if (name.back() == '.' || name.back() == ' ')
        return "Windows would store the name without its trailing dot or blank";
    if (is_reserved_device_name(name))
        return "the name is a Windows device name";
    return {};
}

std::string visible_name(std::string_view name)
{
    if (!is_valid_utf8(name))
        return std::string(name);
    std::string out;
    for (char32_t cp : code_points(name)) {
        if (is_bidi_control(cp)) {
            char mark[16];
            std::snprintf(mark, sizeof mark, "<U+%04X>", static_cast<unsigned>(cp));
            out += mark;
        } else {
            append_utf8(out, cp);
        }
    }
    return out;
}

bool folder_has_files()
{
    std::error_code ec;
    const auto dir = to_path(DOWNLOAD_DIR());
    if (!std::filesystem::is_directory(dir, ec))
        return false;
    // The error_code overloads avoid exceptions; a folder that cannot be listed counts as having
    // no files. Files in subfolders do not count.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            return true;
    return false;
}

}  // namespace voradoriva::core
