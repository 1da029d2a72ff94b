#include "downloads.h"

#include "http.h"
#include "paths.h"
#include "platform/environment.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace voradoriva::core {

namespace {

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

bool is_reserved_device_name(std::string_view name)
{
    // Windows opens a device for these, with or without an extension.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (auto& c : stem)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '0' &&
           stem[3] <= '9';
}

}  // namespace

std::string DOWNLOAD_DIR() { return join_path(join_path(platform::temp_dir(), "VoradoRiva"), "FileDownloads"); }

DownloadResult download_file(const std::string& url, const std::string& dest_path)
{
    DownloadResult result;
    HttpClient* client = http_client();
    if (!client) {
        result.error = "no HTTP client";
        return result;
    }
    FileSink sink(dest_path);
    HttpRequest request;
    request.url = url;
    request.connect_timeout = std::chrono::seconds(30);
    request.read_timeout = std::chrono::seconds(30);
    request.follow_redirects = true;
    request.max_body_bytes = 0;  // streamed to the file: any size
    request.on_response = [&sink](long status, const std::string&) { return status < 400 && sink.open(); };
    request.on_data = [&sink](const char* data, std::size_t size) { return sink.take(data, size); };
    HttpResponse response = client->perform(request);
    sink.finish();

    if (response.status >= 400)
        result.error = response.status_error();
    else if (!sink.error().empty())
        result.error = sink.error();
    else if (!response.completed)
        result.error = response.error.empty() ? "download failed" : response.error;
    else
        result.ok = true;
    return result;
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
    if (name.back() == '.' || name.back() == ' ')
        return "Windows would store the name without its trailing dot or blank";
    if (is_reserved_device_name(name))
        return "the name is a Windows device name";
    return {};
}

bool folder_has_files()
{
    std::error_code ec;
    const auto dir = to_path(DOWNLOAD_DIR());
    if (!std::filesystem::is_directory(dir, ec))
        return false;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            return true;
    return false;
}

}  // namespace voradoriva::core
