#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voradoriva::core {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Time-outs are a connect limit plus a limit on each wait for data. Only a
    // request whose caller promises an answer within a fixed time (the public
    // address probe) also has a limit on the whole request.
    std::chrono::seconds connect_timeout{10};
    std::chrono::seconds read_timeout{10};
    std::optional<std::chrono::milliseconds> total_timeout;
    // The most body bytes the caller takes (held in memory or handed to
    // on_data); a longer answer fails the request. 0: no limit, for downloads
    // that stream to disk.
    std::uint64_t max_body_bytes = 1024ull * 1024;
    bool follow_redirects = false;
    // Streaming: called once the status is known (return false to abort before
    // any body is delivered), then for each piece of the body (false aborts).
    std::function<bool(long status, const std::string& content_type)> on_response;
    std::function<bool(const char* data, std::size_t size)> on_data;
    // Progress of the body once the status is known: after each piece and,
    // while nothing arrives, about once a second. `total` is the declared
    // length, 0 when the server gave none. False aborts the transfer.
    std::function<bool(std::uint64_t received, std::uint64_t total)> on_progress;
};

struct HttpResponse {
    bool completed = false;  // a full HTTP answer arrived (any status)
    std::string error;       // transport failure when not completed
    long status = 0;
    std::string reason;  // reason phrase where the server sent one
    std::string content_type;
    std::string body;  // empty when on_data consumed it
    std::string effective_url;

    // "404 Client Error: Not Found for url: ..." for statuses of 400 and above.
    std::string status_error() const;
};

// The transport error of an answer longer than the request's body limit.
std::string body_limit_error(std::uint64_t max_body_bytes);

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse perform(const HttpRequest& request) = 0;
};

// The process-wide client; set once at start (libcurl in the application).
HttpClient* http_client();
void set_http_client(HttpClient* client);

// Percent-encodes everything but unreserved characters (RFC 3986).
std::string url_encode(const std::string& text);
// application/x-www-form-urlencoded body from fields in order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace voradoriva::core
