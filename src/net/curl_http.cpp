#include "curl_http.h"

#include <curl/curl.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace voradoriva::net {

namespace {

struct Transfer {
    const core::HttpRequest* request;
    core::HttpResponse* response;
    CURL* curl;
    bool announced = false;
    bool aborted_by_caller = false;
    std::string redirect_to;   // set when this answer is a redirect we follow
};

std::string trim(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // Status line of each response (redirects included): keep the last.
        auto first = line.find(' ');
        auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        t->response->reason = second == std::string::npos ? "" : trim(line.substr(second + 1));
        t->response->content_type.clear();
    } else {
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "content-type")
                t->response->content_type = trim(line.substr(colon + 1));
        }
    }
    return size * count;
}

bool announce(Transfer* t)
{
    if (t->announced)
        return true;
    t->announced = true;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    t->response->status = status;
    char* location = nullptr;
    if (t->request->follow_redirects && status >= 300 && status < 400 &&
        curl_easy_getinfo(t->curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        t->redirect_to = location;   // the caller sees only the final answer
        return true;
    }
    if (t->request->on_response && !t->request->on_response(status, t->response->content_type)) {
        t->aborted_by_caller = true;
        return false;
    }
    return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (!announce(t))
        return 0;
    if (!t->redirect_to.empty())
        return n;
    if (t->request->on_data) {
        if (!t->request->on_data(data, n)) {
            t->aborted_by_caller = true;
            return 0;
        }
    } else {
        t->response->body.append(data, n);
    }
    return n;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Scheme, host and port, or empty when the address cannot be read.
std::string origin_of(const std::string& url)
{
    std::string origin;
    CURLU* u = curl_url();
    if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
            char* text = nullptr;
            if (curl_url_get(u, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
                origin.clear();
                break;
            }
            origin += std::string(text) + "|";
            curl_free(text);
        }
    }
    curl_url_cleanup(u);
    return origin;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string extra_ca_file) : m_extra_ca_file(std::move(extra_ca_file)) {}

void CurlHttpClient::initialize()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!m_extra_ca_file.empty()) {
        // CURLOPT_CAINFO replaces the default store; a bundle of both keeps the
        // public CAs trusted next to the company CA.
        for (const char* p : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
            std::string sys = read_all(p);
            if (!sys.empty()) {
                m_bundle = sys + "\n";
                break;
            }
        }
        m_bundle += read_all(m_extra_ca_file);
    }
}

CurlHttpClient::~CurlHttpClient() = default;

// Redirects are followed here, not by libcurl: libcurl would send the
// request's own headers (the documentation service's API key among them) to
// whatever host a redirect names.
core::HttpResponse CurlHttpClient::perform(const core::HttpRequest& request)
{
    constexpr int kMaxRedirects = 10;
    core::HttpRequest hop = request;
    for (int redirects = 0;; ++redirects) {
        std::string next;
        core::HttpResponse response = perform_once(hop, next);
        if (next.empty())
            return response;
        if (redirects == kMaxRedirects) {
            response = {};
            response.effective_url = hop.url;
            response.error = "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed";
            return response;
        }
        if (next.rfind("https://", 0) != 0) {
            response = {};
            response.effective_url = hop.url;
            response.error = "Redirect to a non-https address refused";
            return response;
        }
        const std::string from = origin_of(hop.url);
        if (from.empty() || from != origin_of(next))
            hop.headers.clear();   // meant for the host that was asked, no other
        const bool to_get = response.status == 303 || ((response.status == 301 || response.status == 302) &&
                                                       hop.method == "POST");
        if (to_get) {
            hop.method = "GET";
            hop.body.clear();
            std::erase_if(hop.headers, [](const auto& h) {
                std::string name = h.first;
                for (auto& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return name == "content-type";
            });
        }
        hop.url = next;
    }
}

core::HttpResponse CurlHttpClient::perform_once(const core::HttpRequest& request, std::string& redirect_to)
{
    std::call_once(m_init, [this] { initialize(); });
    core::HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "cannot create an HTTP handle";
        return response;
    }
    Transfer transfer{&request, &response, curl, false, false, {}};
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& [k, v] : request.headers)
        headers = curl_slist_append(headers, (k + ": " + v).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (!m_bundle.empty()) {
        curl_blob blob{m_bundle.data(), m_bundle.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count() * 1000));
    // A wait for data longer than the read limit ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.read_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VoradoRiva");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode rc = curl_easy_perform(curl);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    response.effective_url = effective ? effective : request.url;
    if (rc == CURLE_OK) {
        announce(&transfer);   // an empty body never called on_body
        redirect_to = transfer.redirect_to;
        response.completed = !transfer.aborted_by_caller;
        if (transfer.aborted_by_caller)
            response.error = "aborted";
    } else {
        response.error = transfer.aborted_by_caller ? "aborted" : (errbuf[0] ? errbuf : curl_easy_strerror(rc));
        if (rc == CURLE_OPERATION_TIMEDOUT && response.error.find("imed out") == std::string::npos)
            response.error = "Read timed out. " + response.error;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

}  // namespace voradoriva::net
