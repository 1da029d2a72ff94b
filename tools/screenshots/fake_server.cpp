/*
 * Answers the program's HTTP requests from memory, so no network is needed. Constructing the
 * object installs it as the process-wide client and destroying it uninstalls it, so requests are
 * answered only while it lives. perform() picks the reply from the URL alone: fixed company JSON,
 * an HTML folder listing built from the stored entries, a small made-up file, or a download that
 * stalls part-way. Folders and the held name have to be set before the request that needs them.
 */
#include "fake_server.h"

#include <chrono>
#include <thread>

namespace voradoriva::shots {

namespace {

core::HttpResponse answer(long status, std::string body, std::string type = "text/html;charset=UTF-8")
{
    core::HttpResponse r;
    r.completed = true;
    r.status = status;
    r.content_type = std::move(type);
    r.body = std::move(body);
    return r;
}

std::string row(const FakeServer::Entry& e)
{
    // A trailing slash in the name marks a folder; its size is then ignored and a dash shown. The
    // name goes into the HTML unescaped.
    const bool dir = !e.name.empty() && e.name.back() == '/';
    return std::string(R"(<tr><td valign="top"><img src="/icons/x.gif" alt=")") + (dir ? "[DIR]" : "[   ]") +
           R"("></td><td><a href=")" + e.name + "\">" + e.name +
           R"(</a></td><td align="right">2026-12-15 05:01  </td><td align="right">)" + (dir ? "  - " : e.size) +
           "</td><td>&nbsp;</td></tr>\n";
}

}  // namespace

FakeServer::FakeServer(std::string base) : m_base(std::move(base)) { core::set_http_client(this); }

FakeServer::~FakeServer()
{
    // Lets a download waiting in held_download() end before the client is withdrawn.
    release();
    core::set_http_client(nullptr);
}

void FakeServer::put_folder(const std::string& path, std::vector<Entry> entries)
{
    // The key is the URL part after the base, with its closing slash, or empty for the base folder
    // itself.
    m_folders[path] = std::move(entries);
}

void FakeServer::hold_download(const std::string& name, std::uint64_t size)
{
    m_held = name;
    m_held_size = size;
    m_released = false;
}

core::HttpResponse FakeServer::perform(const core::HttpRequest& request)
{
    if (request.url.find("/api/v1/companies?search=") != std::string::npos)
        return answer(200,
                      R"({"companies": [{"name": "Alpenblick Hotel", "id_number": "00318"},
                         {"name": "Alpenland Logistik AG", "id_number": "00427"},
                         {"name": "Alpensicht Praxis Dr. Huber", "id_number": "01093"}]})",
                      "application/json");
    // The search URL contains this text too, so it has to be tested first.
    if (request.url.find("/api/v1/companies?") != std::string::npos)
        return answer(200, R"({"companies": [{"name": "Bäckerei Müller GmbH", "id_number": "00042"}]})",
                      "application/json");
    if (request.url.rfind(m_base, 0) != 0)
        return answer(404, {});
    const std::string path = request.url.substr(m_base.size());
    if (path.empty() || path.back() == '/')
        return listing(path);
    // Matches the end of the path; the length test keeps the subtraction from wrapping below zero.
    if (!m_held.empty() && path.size() >= m_held.size() &&
        path.compare(path.size() - m_held.size(), m_held.size(), m_held) == 0)
        return held_download(request);
    if (request.on_response && !request.on_response(200, "application/octet-stream"))
        return answer(200, {});
    const std::string body = "content of " + path;
    if (request.on_data)
        request.on_data(body.data(), body.size());
    if (request.on_progress)
        request.on_progress(body.size(), body.size());
    // The content went out through on_data, so the body stays empty.
    return answer(200, {}, "application/octet-stream");
}

core::HttpResponse FakeServer::listing(const std::string& path) const
{
    const auto it = m_folders.find(path);
    if (it == m_folders.end())
        return answer(404, {});
    std::string html = "<html><body><table>\n";
    for (const auto& e : it->second)
        html += row(e);
    return answer(200, html + "</table></body></html>\n");
}

// Part of the file arrives at once, then the line stands still, reporting
// about every 100 ms, until released or cancelled.
core::HttpResponse FakeServer::held_download(const core::HttpRequest& request) const
{
    if (request.on_response && !request.on_response(200, "application/octet-stream"))
        return answer(200, {});
    const std::string piece(std::size_t{64} * 1024, 'x');
    std::uint64_t received = 0;
    // Stops at the first whole piece reaching two fifths: for 1,000,000 bytes the limit is
    // 400,000, so seven pieces, 458,752 bytes, are sent.
    while (!m_released && received < m_held_size * 2 / 5) {
        if (request.on_data && !request.on_data(piece.data(), piece.size()))
            return {};
        received += piece.size();
        if (request.on_progress && !request.on_progress(received, m_held_size))
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    while (!m_released) {
        // Repeating the unchanged count gives the caller its chance to cancel; without on_progress
        // only a release ends the wait.
        if (request.on_progress && !request.on_progress(received, m_held_size))
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    core::HttpResponse r;
    // A released download ends as an error, since the remaining bytes are never sent.
    r.error = "released";
    return r;
}

}  // namespace voradoriva::shots
