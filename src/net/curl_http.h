#pragma once

#include "core/http.h"

#include <mutex>
#include <string>

namespace voradoriva::net {

// libcurl easy API, one handle per request; verification always on. The extra
// CA file is trusted in addition to the system's store. libcurl and the CA
// bundle are set up on the first request, off the start-up path.
class CurlHttpClient final : public core::HttpClient {
public:
    explicit CurlHttpClient(std::string extra_ca_file = {});
    ~CurlHttpClient() override;
    core::HttpResponse perform(const core::HttpRequest& request) override;

private:
    void initialize();
    // One request, no redirect followed; `redirect_to` names the next address
    // when the answer is a redirect the request wants followed.
    core::HttpResponse perform_once(const core::HttpRequest& request, std::string& redirect_to);

    std::once_flag m_init;
    std::string m_extra_ca_file;
    std::string m_bundle;   // system store plus the extra CA, built once
};

}  // namespace voradoriva::net
