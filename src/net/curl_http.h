#pragma once

#include "core/http.h"

namespace voradoriva::net {

// libcurl easy API, one handle per request; verification always on. The extra
// CA file is trusted in addition to the system's store.
class CurlHttpClient final : public core::HttpClient {
public:
    explicit CurlHttpClient(std::string extra_ca_file = {});
    ~CurlHttpClient() override;
    core::HttpResponse perform(const core::HttpRequest& request) override;

private:
    std::string m_extra_ca_file;
    std::string m_bundle;   // system store plus the extra CA, built once
};

}  // namespace voradoriva::net
