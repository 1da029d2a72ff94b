#include "report_upload.h"

#include "config_ops.h"

#include "config_store.h"
#include "http.h"
#include "logging.h"
#include "platform/environment.h"
#include "platform/local_time.h"
#include "service_keys.h"
#include "wmi_query.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace voradoriva::core {

namespace {

constexpr auto UPLOAD_TIMEOUT = std::chrono::seconds(20);
// Only the status counts; the flow's answer body is a short confirmation.
constexpr std::uint64_t UPLOAD_ANSWER_MAX_BYTES = 64ull * 1024;
constexpr auto IDENTITY_QUERY_TIMEOUT = std::chrono::seconds(10);
constexpr const char* UNKNOWN = "Unknown";

using MachineIdentity = MachineIdentityCache::Identity;

std::string trim(std::string_view s)
{
    const char* ws = " \t\r\n\v\f";
    auto first = s.find_first_not_of(ws);
    if (first == std::string_view::npos)
        return {};
    // The last position exists because a first one was found. For "  ab " the positions are 2 and
    // 3, giving a length of 2.
    return std::string(s.substr(first, s.find_last_not_of(ws) - first + 1));
}

std::string pc_name()
{
    std::string name = platform::get_env("COMPUTERNAME").value_or("");
    // A variable that is set but empty counts as missing.
    return name.empty() ? UNKNOWN : name;
}

// The PC name comes from the environment; characters that would make the
// storage read it as a folder or refuse it are replaced.
std::string safe_name_part(std::string text)
{
    for (char& c : text) {
        // Where char is signed, UTF-8 bytes above 0x7F are negative and would pass the "< 0x20"
        // test; the cast keeps such letters intact. "PC:1" becomes "PC_1".
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    return text;
}

std::string format_local(std::time_t now, const char* pattern)
{
    std::tm tm = platform::local_time(now);
    char buf[64];
    // strftime returns 0 when the result does not fit and leaves the buffer unspecified, so the
    // string is built from n and is then empty.
    std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

MachineIdentity query_machine_identity()
{
    MachineIdentity identity{UNKNOWN, UNKNOWN};
    auto output = run_wmi_query(
        "powershell -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "
        "\"(Get-WmiObject Win32_BIOS).SerialNumber; (Get-WmiObject Win32_ComputerSystem).Model\"",
        IDENTITY_QUERY_TIMEOUT);
    if (!output) {
        log_warning("Could not determine serial/model for log header: " + output.error().message);
        return identity;
    }

    std::string all = trim(*output);
    std::vector<std::string> lines;
    for (std::size_t start = 0; !all.empty();) {
        auto end = all.find('\n', start);
        lines.push_back(trim(std::string_view(all).substr(start, end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (lines.size() >= 2) {
        identity.serial = lines[0];
        identity.model = lines[1];
    }
    return identity;
}

MachineIdentity machine_identity()
{
    // Held across the query: a second thread waits for the first query
    // instead of starting another WMI run.
    const std::shared_ptr<MachineIdentityCache> cache = machine_identity_cache_seam().get();
    std::lock_guard lock(cache->mutex);
    if (!cache->identity)
        cache->identity = query_machine_identity();
    return *cache->identity;
}

}  // namespace

std::string base64_encode(std::string_view bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Groups are rounded up: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46 and so "TWFu".
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        // One leftover byte gives two characters and "==", two give three and "=": "M" becomes
        // "TQ==", "Ma" becomes "TWE=".
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], rest == 2 ? alphabet[(v >> 6) & 63] : '=', '='};
    }
    return out;
}

std::string build_upload_request(const std::string& category, const std::string& filename, const std::string& content)
{
    // The ordered type writes the keys in insertion order; plain json would sort them.
    nlohmann::ordered_json body;
    body["category"] = category;
    body["filename"] = filename;
    body["contentBase64"] = base64_encode(content);
    // Names built from the environment may hold invalid UTF-8; replacing it
    // keeps the request well-formed instead of failing the whole upload.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool upload_to_velmor_storage(const std::string& category, const std::string& filename, const std::string& content)
{
    std::string url = service_key("POWER_AUTOMATE_UPLOAD_URL");
    if (url.empty()) {
        log_warning("Upload skipped for " + filename + " - POWER_AUTOMATE_UPLOAD_URL not configured.");
        return false;
    }
    try {
        HttpClient* client = http_client();
        if (!client)
            throw std::runtime_error("no HTTP client");
        HttpRequest request;
        request.method = "POST";
        request.url = url;  // the address is the credential: never logged
        request.headers = {{"Content-Type", "application/json"}};
        request.body = build_upload_request(category, filename, content);
        request.connect_timeout = UPLOAD_TIMEOUT;
        request.read_timeout = UPLOAD_TIMEOUT;
        request.max_body_bytes = UPLOAD_ANSWER_MAX_BYTES;
        HttpResponse response = client->perform(request);
        if (!response.completed)
            throw std::runtime_error(response.error.empty() ? "no answer" : response.error);
        return response.status == 200 || response.status == 202;
    } catch (const std::exception& e) {
        log_warning("Upload to Velmor storage failed for " + filename + ": " + e.what());
    } catch (...) {
        log_warning("Upload to Velmor storage failed for " + filename + ": unknown error");
    }
    return false;
}

std::string build_upload_filename(const std::string& extension, const std::optional<std::string>& prefix,
                                  std::time_t now)
{
    // Underscores separate the time parts because Windows file names cannot hold a colon, as in
    // "2026-03-05T14_07_09".
    std::string stamp = format_local(now, "%Y-%m-%dT%H_%M_%S");
    if (prefix)
        return *prefix + "_" + stamp + "." + extension;
    return stamp + "_" + safe_name_part(pc_name()) + "." + extension;
}

std::string build_upload_filename(const std::string& extension, const std::optional<std::string>& prefix)
{
    return build_upload_filename(extension, prefix, std::time(nullptr));
}

std::string dated_category(const std::string& base_category, std::time_t now)
{
    // A time in March 2026 with base "logs" gives "logs/2026-03".
    return base_category + "/" + format_local(now, "%Y-%m");
}

std::string dated_category(const std::string& base_category)
{
    return dated_category(base_category, std::time(nullptr));
}

std::string get_machine_context_header()
{
    MachineIdentity identity = machine_identity();
    // Read at every build: the technician may change customer and type while
    // the program runs.
    ConfigRecord config = load_configuration();
    std::string name = config_text(config, "customer_name");
    std::string id = config_text(config, "customer_id");
    std::string type = taken_computer_type(config);
    std::string customer = !name.empty() && !id.empty() ? name + " (" + id + ")"
                           : !name.empty()              ? name
                           : !id.empty()                ? id
                                                        : UNKNOWN;
    return "PC: " + pc_name() + "\nSerial: " + identity.serial + "\nModel: " + identity.model +
           "\nCustomer: " + customer + "\nType: " + (type.empty() ? UNKNOWN : type);
}

platform::Seam<std::shared_ptr<MachineIdentityCache>>& machine_identity_cache_seam()
{
    static platform::Seam<std::shared_ptr<MachineIdentityCache>> seam(std::make_shared<MachineIdentityCache>());
    return seam;
}

}  // namespace voradoriva::core
