#include "hudu_api_tool.h"

#include "http.h"
#include "logging.h"
#include "settings.h"

#include <chrono>
#include <stdexcept>

namespace voradoriva::core {

namespace {
constexpr auto HUDU_TIMEOUT = std::chrono::seconds(10);
constexpr std::uint64_t HUDU_ANSWER_MAX_BYTES = 8ull * 1024 * 1024;
}  // namespace

HuduAPITool::HuduAPITool(std::string api_key, std::string base_url)
    : m_api_key(std::move(api_key)), m_base_url(std::move(base_url))
{
}

// Applies from the next headers() call; a request that already has its headers goes on with the
// old key.
void HuduAPITool::update_key(const std::string& new_key)
{
    std::lock_guard lock(m_mutex);
    m_api_key = new_key;
}

HuduAPITool::Headers HuduAPITool::headers() const
{
    std::lock_guard lock(m_mutex);
    return {{"x-api-key", m_api_key}, {"accept", "application/json"}};
}

std::optional<std::vector<HuduCompany>>
HuduAPITool::fetch_companies(const Headers& headers, const std::string& parameter, const std::string& value) const
{
    std::string base;
    {
        std::lock_guard lock(m_mutex);
        base = m_base_url;
    }
    if (base.empty())
        base = settings().hudu_url;
    try {
        HttpClient* client = http_client();
        if (!client)
            throw std::runtime_error("no HTTP client");
        if (base.empty())
            throw std::runtime_error("no documentation service address configured");
        HttpRequest request;
        request.url = base + "/api/v1/companies?" + parameter + "=" + url_encode(value);
        request.headers = headers;
        request.connect_timeout = HUDU_TIMEOUT;
        request.read_timeout = HUDU_TIMEOUT;
        request.max_body_bytes = HUDU_ANSWER_MAX_BYTES;
        request.follow_redirects = true;
        HttpResponse response = client->perform(request);
        if (!response.completed)
            throw std::runtime_error(response.error);
        if (response.status >= 400)
            throw std::runtime_error(response.status_error());
        auto doc = nlohmann::json::parse(response.body);
        if (!doc.is_object())
            throw std::runtime_error("the answer is not a JSON object");
        std::vector<HuduCompany> companies;
        auto it = doc.find("companies");
        if (it == doc.end() || it->is_null())
            return companies;
        if (!it->is_array())
            throw std::runtime_error("\"companies\" is not a list");
        for (const auto& company : *it)
            if (company.is_object())  // anything else cannot be shown or assigned
                companies.push_back(company);
        return companies;
    } catch (const std::exception& e) {
        log_warning(std::string("Hudu API Error: ") + e.what());
    }
    return std::nullopt;
}

std::optional<HuduCompany> HuduAPITool::get_customer_by_id(const std::string& customer_id) const
{
    auto request_headers = headers();
    // Relies on headers() putting the key first; reordering that list would break this test here
    // and in the name search.
    if (request_headers.front().second.empty())
        return std::nullopt;
    auto companies = fetch_companies(request_headers, "id_number", customer_id);
    if (!companies || companies->empty())
        return std::nullopt;
    return companies->front();
}

std::vector<HuduCompany> HuduAPITool::search_customers_by_name(const std::string& query) const
{
    auto request_headers = headers();
    if (request_headers.front().second.empty())
        return {};
    return fetch_companies(request_headers, "search", query).value_or(std::vector<HuduCompany>{});
}

HuduAPITool& hudu()
{
    // Built on the first call; C++ guarantees that this happens once even when threads call it
    // together.
    static HuduAPITool tool;
    return tool;
}

std::string company_name(const HuduCompany& company)
{
    auto it = company.find("name");
    return it != company.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string company_id_number(const HuduCompany& company)
{
    auto it = company.find("id_number");
    if (it == company.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    // The parser stores non-negative whole numbers as unsigned, so 42 gives "42", while -1 and 4.5
    // fall through to the empty string.
    if (it->is_number_unsigned())
        return std::to_string(it->get<std::uint64_t>());
    return {};
}

}  // namespace voradoriva::core
