/*
 * Carries out HTTP requests with libcurl's easy API and turns the outcome into a
 * core::HttpResponse. perform() runs the one-time setup, decides whether the extra CA applies to
 * the address and hands over to perform_once(), which configures a handle and blocks in
 * curl_easy_perform. Meanwhile libcurl calls on_header, on_body and on_transfer_info, which share
 * one Transfer on perform_once()'s stack. A callback can tell libcurl little more than to stop, so
 * the reason is recorded in that Transfer first, and perform_once() picks the error text from it
 * afterwards.
 */
#include "curl_http.h"
#include "curl_library.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace voradoriva::net {

namespace {

// The pointers refer to the caller's request and to perform_once()'s own response and handle, so a
// Transfer is valid during that one call alone. These three are filled by position; the other
// fields rely on their defaults.
struct Transfer {
    const core::HttpRequest* request;
    core::HttpResponse* response;
    CURL* curl;
    bool announced = false;
    bool aborted_by_caller = false;
    std::uint64_t received = 0;
    bool too_large = false;
    // Set for requests that must not leave their origin: the origin, the
    // current response's status and the address of a refused redirect.
    std::string stay_in_origin;
    long status = 0;
    std::string refused_redirect;
};

// `location` resolved against `base` (redirects may be relative).
std::string resolve_url(const std::string& base, const std::string& location)
{
    std::string result;
    CURLU* u = curl_url();
    char* full = nullptr;
    // The order matters: an address set on a handle that already holds one is resolved against it,
    // so path /a/b with location "c" becomes /a/c. A failure leaves the result empty, which
    // on_header treats as a foreign origin.
    if (u && curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK)
        result = full;
    curl_free(full);
    curl_url_cleanup(u);
    return result;
}

std::string trim(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

// libcurl passes one header line per call, without a terminating zero, hence the copy. Returning a
// count other than the one received makes it end the transfer, which is how a redirect is refused.
size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // Status line of each response (redirects included): keep the last.
        auto first = line.find(' ');
        // "HTTP/1.1 404 Not Found" has its first two spaces at 8 and 12, giving status 404 and
        // reason "Not Found". Without a second space the reason stays empty.
        auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        t->response->reason = second == std::string::npos ? "" : trim(line.substr(second + 1));
        // Drops the type an earlier response in a redirect chain declared, in case the last one
        // declares none.
        t->response->content_type.clear();
        t->status = first == std::string::npos ? 0 : std::atol(line.c_str() + first + 1);
    } else {
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "content-type")
                t->response->content_type = trim(line.substr(colon + 1));
            // Checked before libcurl follows, so nothing reaches the other host.
            if (name == "location" && !t->stay_in_origin.empty() && t->status >= 300 && t->status < 400) {
                char* current = nullptr;
                // The address of the hop being answered now, not the one first requested: a
                // relative location counts from there.
                curl_easy_getinfo(t->curl, CURLINFO_EFFECTIVE_URL, &current);
                std::string target = resolve_url(current ? current : t->request->url, trim(line.substr(colon + 1)));
                // An unresolvable target has an empty origin, which cannot equal the non-empty
                // stay_in_origin, so it is refused too.
                if (origin_of(target) != t->stay_in_origin) {
                    t->refused_redirect = target.empty() ? trim(line.substr(colon + 1)) : origin_of(target);
                    return 0;
                }
            }
        }
    }
    return size * count;
}

// Stores the status and asks on_response for consent, once per transfer: on_body calls this for
// every chunk, perform_once() again after a successful transfer. Later calls return true even
// after a refusal; aborted_by_caller keeps that answer.
bool announce(Transfer* t)
{
    if (t->announced)
        return true;
    t->announced = true;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    t->response->status = status;
    if (t->request->on_response && !t->request->on_response(status, t->response->content_type)) {
        t->aborted_by_caller = true;
        return false;
    }
    return true;
}

// Hands the body's progress to the caller; false when the caller aborts.
bool report_progress(Transfer* t)
{
    // Stays silent until announce() has run, so on_response comes before on_progress.
    if (!t->announced || !t->request->on_progress)
        return true;
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A length libcurl does not know is -1 and reaches the caller as a total of 0.
    if (t->request->on_progress(t->received, length > 0 ? static_cast<std::uint64_t>(length) : 0))
        return true;
    t->aborted_by_caller = true;
    return false;
}

// libcurl calls this regularly even while no data arrives, so on_progress can stop a stalled body;
// a non-zero result ends the transfer. libcurl's own counters are ignored in favour of
// Transfer::received.
int on_transfer_info(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return report_progress(static_cast<Transfer*>(user)) ? 0 : 1;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (!announce(t))
        return 0;
    // libcurl's own size limit sees only a declared length, and that before
    // decoding: an answer without one, or a compressed one, is counted here.
    t->received += n;
    // With a limit of 1000 and two chunks of 600, the first is delivered and the second, making
    // 1200, is dropped whole. Exactly 1000 passes, and 0 means no limit.
    if (t->request->max_body_bytes && t->received > t->request->max_body_bytes) {
        t->too_large = true;
        return 0;
    }
    if (t->request->on_data) {
        if (!t->request->on_data(data, n)) {
            t->aborted_by_caller = true;
            return 0;
        }
    } else {
        t->response->body.append(data, n);
    }
    return report_progress(t) ? n : 0;
}

// A file that cannot be opened gives an empty string, which initialize() relies on to try one path
// after another.
std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

std::string origin_of(const std::string& url)
{
    std::string origin;
    CURLU* u = curl_url();
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        // Lower case and an explicit port make plain string comparison enough: an https address
        // without a port and the same one with 443 give equal text.
        origin = std::string(scheme) + "://" + host + ":" + port;
        for (auto& c : origin)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return origin;
}

CurlHttpClient::CurlHttpClient(std::string extra_ca_file, std::vector<std::string> ca_origins)
    : m_extra_ca_file(std::move(extra_ca_file)), m_ca_origins(std::move(ca_origins))
{
}

// perform() runs this through m_init before anything else uses the members it fills; afterwards
// they are only read. Until then m_ca_origins holds the addresses as they were passed in.
void CurlHttpClient::initialize()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::vector<std::string> origins;
    for (const auto& url : m_ca_origins)
        if (auto origin = origin_of(url); !origin.empty())
            origins.push_back(std::move(origin));
    // A list of nothing but unreadable addresses must not widen the trust.
    if (!m_ca_origins.empty() && origins.empty())
        m_extra_ca_file.clear();
    // Must follow the check above: an empty list means every origin, and after this assignment a
    // list whose entries were all dropped would look the same.
    m_ca_origins = std::move(origins);
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    m_schannel = info && info->ssl_version && std::strstr(info->ssl_version, "Schannel");
    if (!m_extra_ca_file.empty() && !m_schannel) {
        // With OpenSSL CURLOPT_CAINFO replaces the default store; a bundle of
        // both keeps the public CAs trusted next to the company CA.
        for (const char* p : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
            std::string sys = read_all(p);
            if (!sys.empty()) {
                // The line break keeps the extra CA's first line from running into the system
                // bundle's last one.
                m_bundle = sys + "\n";
                break;
            }
        }
        m_bundle += read_all(m_extra_ca_file);
    }
}

bool CurlHttpClient::uses_company_ca(const std::string& url) const
{
    if (m_extra_ca_file.empty())
        return false;
    if (m_ca_origins.empty())
        return true;
    // An address that cannot be parsed gives an empty origin, which matches nothing because
    // initialize() kept no empty entries.
    const std::string origin = origin_of(url);
    return std::find(m_ca_origins.begin(), m_ca_origins.end(), origin) != m_ca_origins.end();
}

CurlHttpClient::~CurlHttpClient() = default;

core::HttpResponse CurlHttpClient::perform(const core::HttpRequest& request)
{
    std::call_once(m_init, [this] { initialize(); });
    const bool company_ca = uses_company_ca(request.url);
    // Stays CURLE_OK when perform_once() gets no handle and returns early, so that case is not
    // retried.
    int rc = CURLE_OK;
    core::HttpResponse response = perform_once(request, company_ca, &rc);
    // Schannel checks a CA file instead of the system's store, never both; a
    // company host with a public certificate gets its second chance there.
    // Verification fails in the handshake, before anything is sent.
    if (m_schannel && company_ca && (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE))
        response = perform_once(request, false, &rc);
    return response;
}

core::HttpResponse CurlHttpClient::perform_once(const core::HttpRequest& request, bool company_ca, int* result)
{
    core::HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        const std::string missing = curl_library_error();
        response.error = missing.empty() ? "cannot create an HTTP handle" : missing;
        return response;
    }
    Transfer transfer{&request, &response, curl};
    // Keys and the company CA stay with their origin.
    if (request.follow_redirects && (!request.headers.empty() || company_ca))
        transfer.stay_in_origin = origin_of(request.url);
    // Zeroed so that an empty first byte later means libcurl left no detail and curl_easy_strerror
    // has to supply the text.
    char errbuf[CURL_ERROR_SIZE] = {0};
    // libcurl copies each string into the list but does not take over the list, which must live
    // until the transfer has ended.
    curl_slist* headers = nullptr;
    for (const auto& [k, v] : request.headers)
        headers = curl_slist_append(headers, (k + ": " + v).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Narrower than the line above: a first request may use http, but a redirect is followed to
    // https alone.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // With NOCOPY libcurl reads m_bundle in place, so the string must not change while the handle
    // exists.
    curl_blob blob{m_bundle.data(), m_bundle.size(), CURL_BLOB_NOCOPY};
    // Schannel gets the file's path, other backends the combined bundle from memory. With neither
    // set, libcurl's default store applies.
    if (company_ca && m_schannel)
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_extra_ca_file.c_str());
    else if (company_ca && !m_bundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    // The count is in seconds here and for the read timeout, so 10 becomes 10000; total_timeout is
    // passed on as milliseconds unchanged.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count() * 1000));
    // A wait for data longer than the read limit ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.read_timeout.count()));
    if (request.total_timeout)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout->count()));
    // Refuses a declared length over the limit before any of the body is read.
    if (request.max_body_bytes)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VoradoRiva");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (request.on_progress) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_transfer_info);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        // Progress reporting is off by default in libcurl, and the callback would not run without
        // this.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so request.body must stay unchanged until
        // the transfer ends. The explicit size below lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode rc = curl_easy_perform(curl);
    *result = rc;
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    // The string belongs to the handle and has to be copied before the cleanup below.
    response.effective_url = effective ? effective : request.url;
    if (rc == CURLE_OK) {
        announce(&transfer);  // an empty body never called on_body
        // An error status such as 404 still counts as completed; what matters is that the exchange
        // ended and the caller did not stop it.
        response.completed = !transfer.aborted_by_caller;
        if (transfer.aborted_by_caller)
            response.error = "aborted";
    } else {
        // The later assignments win: a stop by a callback reaches libcurl as a generic failure, so
        // the recorded reason replaces its text.
        response.error = transfer.aborted_by_caller ? "aborted" : (errbuf[0] ? errbuf : curl_easy_strerror(rc));
        if (!transfer.refused_redirect.empty())
            response.error = "Redirect to another host refused: " + transfer.refused_redirect;
        // Covers both ways over the limit, counted in on_body or declared up front; the part
        // already collected is discarded.
        if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
            response.error = core::body_limit_error(request.max_body_bytes);
            response.body.clear();
        }
        // Leaving out the first letter matches "Timed out" and "timed out" alike. A low-speed stop
        // is worded differently by libcurl and gets the prefix.
        if (rc == CURLE_OPERATION_TIMEDOUT && response.error.find("imed out") == std::string::npos)
            response.error = "Read timed out. " + response.error;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

}  // namespace voradoriva::net
