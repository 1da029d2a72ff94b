#include "access_gate.h"

#include "file_io.h"
#include "http.h"
#include "logging.h"
#include "paths.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "service_keys.h"
#include "settings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace voradoriva::core {

namespace {

// The keys travel into children's environments and command lines, where a
// NUL, a line break or an escape sequence would change what they say.
bool key_set_is_clean(const nlohmann::json& keys)
{
    // C0 controls, DEL, and C1 controls as UTF-8 (U+0080..U+009F: C2 80..C2 9F).
    auto clean = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x20 || byte == 0x7F)
                return false;
            if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(text[i + 1]) <= 0x9F)
                return false;
        }
        return true;
    };
    for (const char* name : SERVICE_KEY_NAMES)
        if (!clean(key_member(keys, name)))
            return false;
    return true;
}

}  // namespace

// The path is appended without a separator, so base_url has to bring its own trailing slash.
std::string auth_url() { return settings().base_url + "api/auth.php"; }

GateResult get_remote_keys(const std::optional<std::string>& otp_code)
{
    HttpClient* client = http_client();
    if (!client) {
        log_warning("Connection Error: no HTTP client");
        return NoAnswer{"no HTTP client"};
    }
    HttpRequest req;
    req.method = "POST";
    req.url = auth_url();
    req.connect_timeout = std::chrono::seconds(5);
    req.read_timeout = std::chrono::seconds(5);
    req.max_body_bytes = KEY_SET_MAX_BYTES;
    if (otp_code) {
        req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        req.body = form_encode({{"user", OTP_USER}, {"code", *otp_code}});
    }
    HttpResponse resp = client->perform(req);
    if (!resp.completed) {
        log_warning("Connection Error: " + resp.error);
        return NoAnswer{resp.error};
    }
    if (resp.status == 401)
        return AuthRequired{};
    if (resp.status != 200)
        return NoAnswer{"it answered with HTTP status " + std::to_string(resp.status)};
    auto keys = nlohmann::json::parse(resp.body, nullptr, false);
    if (keys.is_discarded()) {
        // The parser's message may quote the body, which holds the keys.
        log_warning("Connection Error: the auth endpoint answered with invalid JSON");
        return NoAnswer{"its answer is not valid JSON"};
    }
    if (!keys.is_object())
        return NoAnswer{"its answer is not a key set"};
    if (!key_set_is_clean(keys)) {
        log_warning("Access check failed: the key set holds invalid characters");
        return NoAnswer{"its key set holds invalid characters"};
    }
    return keys;
}

int otp_lockout_seconds(int fail_count)
{
    if (fail_count < OTP_LOCKOUT_THRESHOLD)
        return 0;
    // Doubles the wait with each further failure: 5 failures give 30 << 0 = 30 seconds, 7 give
    // 120, 9 would give 480 and are cut to 300. The cap of 10 keeps the shift inside an int (30 <<
    // 10 = 30720) however high the count climbs.
    int exponent = std::min(fail_count - OTP_LOCKOUT_THRESHOLD, 10);
    return std::min(OTP_LOCKOUT_BASE_SECONDS << exponent, OTP_LOCKOUT_MAX_SECONDS);
}

std::string key_member(const nlohmann::json& keys, const char* name)
{
    if (!keys.is_object())
        return {};
    // Looked up with find because operator[] on a const object requires the key to exist, and get
    // would throw on a number or null.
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
        // One pass over the input, so the ampersand of an inserted entity is not escaped a second
        // time. UTF-8 bytes outside ASCII fall through to default unchanged.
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
           "    <connectionMode>manual</connectionMode>\n"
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

namespace {

// The path travels inside double quotes through cmd's command line, where '%'
// (and '!' under delayed expansion) still expand and '"' ends the quoting.
bool safe_for_command_line(const std::string& path)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
    // below 0x20 and rule out a path with an umlaut.
    return std::none_of(path.begin(), path.end(), [](char c) {
        return c == '"' || c == '%' || c == '!' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Writes a new file only we can read (it holds the pass phrase). `created`
// tells the caller whether there is a file of ours to remove afterwards.
Expected<void> write_private_file(const std::string& path, const std::string& bytes, bool& created)
{
    namespace fs = std::filesystem;
    created = false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to_path(path), ec)))
        return Error{"the file " + path + " already exists"};
    std::ofstream out(to_path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return Error{"cannot create the profile file " + path};
    created = true;
    fs::permissions(to_path(path), fs::perms::owner_read | fs::perms::owner_write, ec);
    out << bytes;
    out.close();
    if (!out)
        return Error{"cannot write the profile file " + path};
    return {};
}

// Set while a profile this run added may still be on the machine.
std::atomic<bool> g_profile_added{false};

// `arguments` follow netsh's own name, which is given by its full path.
bool run_netsh(const std::string& arguments)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("cmd.exe");
    options.working_dir = platform::child_working_dir();
    // netsh parses its own arguments from the raw line, so the quotes are
    // part of the argument text.
    options.args = {"/c", platform::system_tool("netsh") + " " + arguments};
    options.raw_command_line = true;
    options.console = platform::ConsoleMode::NoWindow;
    auto run = platform::run_captured(options);  // output and exit code are of no use
    if (!run) {
        log_warning("Wi-Fi Error: " + run.error().message);
        return false;
    }
    return true;
}

}  // namespace

void connect_lab_wifi(const std::string& passphrase)
{
    if (passphrase.empty()) {
        log_warning("Wi-Fi Error: no pass phrase for the lab network is configured");
        return;
    }
    static std::atomic<unsigned> counter{0};
    const std::string path = join_path(platform::temp_dir(), "velmor_lab_" + std::to_string(std::random_device{}()) +
                                                                 "_" + std::to_string(counter++) + ".xml");
    if (!safe_for_command_line(path)) {
        log_warning("Wi-Fi Error: the temporary folder's path cannot be handed to netsh: " + path);
        return;
    }
    bool created = false;
    const auto written = write_private_file(path, to_crlf(build_wlan_profile_xml(passphrase)), created);
    if (written) {
        g_profile_added = true;
        if (run_netsh("wlan add profile filename=\"" + path + "\""))
            run_netsh("wlan connect name=\"Velmor Lab\"");
    } else {
        log_warning("Wi-Fi Error: " + written.error().message);
    }
    if (created) {
        std::error_code ec;
        std::filesystem::remove(to_path(path), ec);
    }
}

void remove_lab_wifi_profile()
{
    if (!g_profile_added.exchange(false))
        return;
    platform::ProcessOptions options;
    options.program = platform::system_tool("netsh");
    options.working_dir = platform::child_working_dir();
    options.args = {"wlan", "delete", "profile", "name=\"Velmor Lab\""};
    options.raw_command_line = true;
    options.console = platform::ConsoleMode::HiddenConsole;
    options.stdout_mode = platform::StreamMode::Null;
    options.stderr_mode = platform::StreamMode::Null;
    // Also run on the way out: a netsh that hangs must not hold the exit long.
    auto run = platform::run_captured(options, std::chrono::seconds(10));
    if (!run)
        log_warning("Wi-Fi Error: " + run.error().message);
}

}  // namespace voradoriva::core
