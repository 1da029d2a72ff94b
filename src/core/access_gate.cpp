#include "access_gate.h"

#include "file_io.h"
#include "http.h"
#include "logging.h"
#include "paths.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "settings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace voradoriva::core {

std::string auth_url() { return settings().base_url + "api/auth.php"; }

GateResult get_remote_keys(const std::optional<std::string>& otp_code)
{
    HttpClient* client = http_client();
    if (!client) {
        log_warning("Connection Error: no HTTP client");
        return NoAnswer{};
    }
    HttpRequest req;
    req.method = "POST";
    req.url = auth_url();
    req.connect_timeout = std::chrono::seconds(5);
    req.read_timeout = std::chrono::seconds(5);
    if (otp_code) {
        req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        req.body = form_encode({{"user", OTP_USER}, {"code", *otp_code}});
    }
    HttpResponse resp = client->perform(req);
    if (!resp.completed) {
        log_warning("Connection Error: " + resp.error);
        return NoAnswer{};
    }
    if (resp.status == 401)
        return AuthRequired{};
    if (resp.status != 200)
        return NoAnswer{};
    auto keys = nlohmann::json::parse(resp.body, nullptr, false);
    if (keys.is_discarded()) {
        // The parser's message may quote the body, which holds the keys.
        log_warning("Connection Error: the auth endpoint answered with invalid JSON");
        return NoAnswer{};
    }
    if (!keys.is_object())
        return NoAnswer{};
    return keys;
}

int otp_lockout_seconds(int fail_count)
{
    if (fail_count < OTP_LOCKOUT_THRESHOLD)
        return 0;
    int exponent = std::min(fail_count - OTP_LOCKOUT_THRESHOLD, 10);
    return std::min(OTP_LOCKOUT_BASE_SECONDS << exponent, OTP_LOCKOUT_MAX_SECONDS);
}

std::string key_member(const nlohmann::json& keys, const char* name)
{
    if (!keys.is_object())
        return {};
    auto it = keys.find(name);
    if (it == keys.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

namespace {

std::string xml_escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string build_wlan_profile_xml(const std::string& passphrase)
{
    return "<?xml version=\"1.0\"?>\n"
           "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\n"
           "    <name>Velmor Lab</name>\n"
           "    <SSIDConfig>\n"
           "        <SSID>\n"
           "            <name>Velmor Lab</name>\n"
           "        </SSID>\n"
           "    </SSIDConfig>\n"
           "    <connectionType>ESS</connectionType>\n"
           "    <connectionMode>auto</connectionMode>\n"
           "    <MSM>\n"
           "        <security>\n"
           "            <authEncryption>\n"
           "                <authentication>WPA2PSK</authentication>\n"
           "                <encryption>AES</encryption>\n"
           "                <useOneX>false</useOneX>\n"
           "            </authEncryption>\n"
           "            <sharedKey>\n"
           "                <keyType>passPhrase</keyType>\n"
           "                <protected>false</protected>\n"
           "                <keyMaterial>" +
           xml_escape(passphrase) +
           "</keyMaterial>\n"
           "            </sharedKey>\n"
           "        </security>\n"
           "    </MSM>\n"
           "</WLANProfile>\n";
}

void connect_lab_wifi(const std::string& passphrase)
{
    static std::atomic<unsigned> counter{0};
    std::string path = join_path(platform::temp_dir(), "velmor_lab_" + std::to_string(std::random_device{}()) + "_" +
                                                           std::to_string(counter++) + ".xml");
    bool written = false;
    auto run_cmd = [](const std::vector<std::string>& args) -> bool {
        platform::ProcessSpec spec;
        spec.program = "cmd.exe";
        spec.args = args;
        spec.raw_command_line = true;
        spec.console = platform::ConsoleMode::NoWindow;
        auto run = platform::run_captured(spec);
        if (!run.started) {
            log_warning("Wi-Fi Error: " + run.error);
            return false;
        }
        return true;
    };
    do {
        {
            std::ofstream out(to_path(path), std::ios::binary | std::ios::trunc);
            out << build_wlan_profile_xml(passphrase);
            out.close();
            written = true;   // even a partial file is removed below
            if (!out) {
                log_warning("Wi-Fi Error: cannot write the profile file " + path);
                break;
            }
        }
        // netsh parses its own arguments from the raw line, so the quotes are
        // part of the argument text.
        if (!run_cmd({"/c", "netsh wlan add profile filename=\"" + path + "\""}))
            break;
        if (!run_cmd({"/c", "netsh wlan connect name=\"Velmor Lab\""}))
            break;
    } while (false);
    if (written) {
        std::error_code ec;
        std::filesystem::remove(to_path(path), ec);
    }
}

}  // namespace voradoriva::core
