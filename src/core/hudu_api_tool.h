#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voradoriva::core {

using HuduCompany = nlohmann::json;

// Read-only client for the documentation service's companies endpoint. The
// key arrives at run time (the UI thread sets it while workers read it), so
// every request takes a copy under a lock. Without a key nothing is sent.
class HuduAPITool {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // An empty base_url means the settings' hudu_url, read at each request.
    explicit HuduAPITool(std::string api_key = {}, std::string base_url = {});

    void update_key(const std::string& new_key);

    // The first company whose id_number matches, or nothing.
    std::optional<HuduCompany> get_customer_by_id(const std::string& customer_id) const;
    // The companies the service finds for the text, in the answer's order.
    std::vector<HuduCompany> search_customers_by_name(const std::string& query) const;

    // "x-api-key" and "accept", as sent with every request.
    Headers headers() const;

private:
    std::optional<std::vector<HuduCompany>> fetch_companies(const Headers& headers, const std::string& parameter,
                                                            const std::string& value) const;

    mutable std::mutex m_mutex;
    std::string m_api_key;
    std::string m_base_url;
};

// The process-wide client; created without a key.
HuduAPITool& hudu();

// A record's "name", and its "id_number" (empty when missing or not text or a
// whole number).
std::string company_name(const HuduCompany& company);
std::string company_id_number(const HuduCompany& company);

}  // namespace voradoriva::core
