#pragma once

#include "core/http.h"

#include <mutex>
#include <string>
#include <vector>

namespace voradoriva::net {

// "https://host:port" of an address, host in lower case and the port always
// given; empty when the address cannot be parsed.
std::string origin_of(const std::string& url);

// libcurl easy API, one handle per request; verification always on.
//
// The extra CA file (the company's) is trusted in addition to the system's
// store, but only for requests to the origins of `ca_origins` (any address
// there: only its scheme, host and port count); every other host is checked
// against the system's store alone. An empty list trusts it for every request
// (tests against a local server).
//
// A request that carries headers (an API key) follows redirects only within
// its own origin: libcurl would send custom headers to any host a redirect
// names. libcurl (opened on Linux only then), the origins and the CA bundle
// are set up on the first request, off the start-up path.
class CurlHttpClient final : public core::HttpClient {
public:
    explicit CurlHttpClient(std::string extra_ca_file = {}, std::vector<std::string> ca_origins = {});
    ~CurlHttpClient() override;
    core::HttpResponse perform(const core::HttpRequest& request) override;

private:
    void initialize();
    core::HttpResponse perform_once(const core::HttpRequest& request, bool company_ca, int* result);
    bool uses_company_ca(const std::string& url) const;

    std::once_flag m_init;
    std::string m_extra_ca_file;
    std::vector<std::string> m_ca_origins;
    bool m_schannel = false;
    std::string m_bundle;  // system store plus the extra CA, built once (OpenSSL)
};

}  // namespace voradoriva::net
