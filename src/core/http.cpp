#include "http.h"

#include <atomic>

namespace voradoriva::core {

namespace {
// Not owned: nothing here deletes the client, so it must outlive its users. Null until
// set_http_client is called.
std::atomic<HttpClient*> g_client{nullptr};
}

HttpClient* http_client() { return g_client.load(); }
void set_http_client(HttpClient* client) { g_client.store(client); }

std::string HttpResponse::status_error() const
{
    if (status < 400)
        return {};
    std::string kind = status < 500 ? "Client Error" : "Server Error";
    return std::to_string(status) + " " + kind + ": " + reason + " for url: " + effective_url;
}

std::string body_limit_error(std::uint64_t max_body_bytes)
{
    std::string size = std::to_string(max_body_bytes) + " bytes";
    if (max_body_bytes >= 1024ull * 1024 && max_body_bytes % (1024ull * 1024) == 0)
        size = std::to_string(max_body_bytes / (1024ull * 1024)) + " MiB";
    else if (max_body_bytes >= 1024 && max_body_bytes % 1024 == 0)
        size = std::to_string(max_body_bytes / 1024) + " KiB";
    return "the answer is larger than " + size;
}

std::string url_encode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 0x7F: 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string out;
    for (const auto& [k, v] : fields) {
        // Works as a "not the first field" test because even an empty name and value add "=".
        if (!out.empty())
            out.push_back('&');
        out += url_encode(k) + "=" + url_encode(v);
    }
    return out;
}

}  // namespace voradoriva::core
