/*
 * Collects facts about the Windows machine and turns them into short state-and-text pairs or a
 * hardware record. Some probes ask the platform layer directly; others run PowerShell under a time
 * limit, decode its output to UTF-8, split it into lines and pick out the values they need. Start
 * failures, timeouts and unusable output become statuses, defaults or an empty result. The helpers
 * for lines and numbers work on views, so the decoded text must outlive them.
 */
#include "system_probes.h"

#include "console_decode.h"
#include "http.h"
#include "logging.h"
#include "resources.h"
#include "settings.h"
#include "wmi_query.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/system_info.h"

#include <charconv>
#include <cstdio>

namespace voradoriva::core {

// An identifier missing here is no error: os_status then shows the release without an edition.
const std::map<std::string, std::string> WIN32_EDITION_NAMES = {
    {"Core", "Home"},
    {"CoreN", "Home N"},
    {"CoreSingleLanguage", "Home Single Language"},
    {"CoreCountrySpecific", "Home China"},
    {"Professional", "Pro"},
    {"ProfessionalN", "Pro N"},
    {"ProfessionalWorkstation", "Pro for Workstations"},
    {"ProfessionalWorkstationN", "Pro for Workstations N"},
    {"ProfessionalEducation", "Pro Education"},
    {"ProfessionalEducationN", "Pro Education N"},
    {"Enterprise", "Enterprise"},
    {"EnterpriseN", "Enterprise N"},
    {"EnterpriseS", "Enterprise LTSC"},
    {"EnterpriseSN", "Enterprise LTSC N"},
    {"Education", "Education"},
    {"EducationN", "Education N"},
    {"Ultimate", "Ultimate"},
};

// The @( ) wrapper makes the result an array, so Count prints a number, 0 included, when the query
// finds nothing or a single device. _count_driver_errors depends on that line of digits.
const char* const DRIVER_ERRORS_WMI = "@(Get-WmiObject -Query 'SELECT ConfigManagerErrorCode FROM Win32_PnPEntity "
                                      "WHERE ConfigManagerErrorCode <> 0').Count";
const char* const DRIVER_ERRORS_PNP =
    "@(Get-PnpDevice | where {$_.Present -eq $true -and $_.ConfigManagerErrorCode -ne 0}).Count";

namespace {

constexpr auto ACTIVATION_TIMEOUT = std::chrono::seconds(15);
constexpr auto DRIVER_WMI_TIMEOUT = std::chrono::seconds(15);
constexpr auto DRIVER_PNP_TIMEOUT = std::chrono::seconds(20);
constexpr auto HARDWARE_TIMEOUT = std::chrono::seconds(15);
constexpr auto PUBLIC_IP_TIMEOUT = std::chrono::seconds(3);
// An address in text form, with room for a line end or blanks around it.
constexpr std::uint64_t PUBLIC_IP_MAX_BYTES = 256;
constexpr std::int64_t GIB = 1073741824;

const char* const TREND_MICRO_AGENT =
    "C:\\Program Files (x86)\\Trend Micro\\Client Server Security Agent\\PccNtMon.exe";

// A missing, zero or negative cap is ignored, and a cap can only shorten a limit: 200 ms turns 15
// s into 200 ms, while 60 s leaves it at 15 s.
std::chrono::milliseconds limit(std::chrono::milliseconds timeout)
{
    const auto cap = probe_timeout_cap_seam().get();
    return cap && cap->count() > 0 && *cap < timeout ? *cap : timeout;
}

std::string trimmed(std::string_view s) { return std::string(trim_text(s)); }

// Splits at CR LF, LF and lone CR.
std::vector<std::string_view> split_lines(std::string_view text)
{
    // The views point into the caller's text. Blank lines are kept as empty entries, but a final
    // line end adds none: "a\r\n\r\nb\n" gives "a", "" and "b".
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Accepts the whole text or nothing: blanks, a second sign, no digits or a value beyond 64 bits
// give an empty result. The sign is taken off by hand because from_chars does not accept a plus.
std::optional<std::int64_t> parse_integer(std::string_view t, bool signed_allowed)
{
    bool negative = false;
    if (signed_allowed && !t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return negative ? -n : n;
}

// The number on a line that, trimmed, holds only decimal digits.
std::optional<std::int64_t> digit_line(std::string_view line) { return parse_integer(trim_text(line), false); }

// The first `max_chars` code points of UTF-8 text.
std::string first_chars(std::string_view utf8, std::size_t max_chars)
{
    std::size_t i = 0;
    for (std::size_t count = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. The loop stops at
        // the first byte of the character after the limit, so valid UTF-8 is never cut inside a
        // character.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && count++ == max_chars)
            break;
    }
    return std::string(utf8.substr(0, i));
}

// Quoted with escapes, so that line ends and control bytes in a tool's output
// stay on the log's one line.
std::string quoted(std::string_view s)
{
    // Double quotes are used only when the text has a single quote and no double one. If it has
    // both, single quotes enclose it and the inner ones are escaped.
    const bool has_single = s.find('\'') != std::string_view::npos;
    const char quote = has_single && s.find('"') == std::string_view::npos ? '"' : '\'';
    std::string out(1, quote);
    for (unsigned char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c == static_cast<unsigned char>(quote)) {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable in the log.
                out += static_cast<char>(c);
            }
        }
    }
    return out + quote;
}

// These must stand before -Command or -File, since PowerShell takes what follows those as the
// command or the script's arguments. Without -NoProfile a profile script could add its own lines
// to the output that is parsed; -NonInteractive makes a prompt fail rather than wait for an
// answer.
std::vector<std::string> powershell_switches()
{
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass"};
}

// An echo service answers with an address; anything else (a captive portal's
// page, an error text) must not reach the card.
bool looks_like_address(std::string_view s)
{
    // Tests length and character set without parsing: an HTML page already fails on its first "<".
    return !s.empty() && s.size() <= 45 && s.find_first_not_of("0123456789abcdefABCDEF.:") == std::string_view::npos;
}

// Expects kind, bytes and drive letters separated by bars: "SSD|512110190592|C:" becomes "477 GB
// SSD (C:)". Missing parts are left out, and an empty value still gives "Disk".
std::string disk_text(std::string_view value)
{
    auto split = [](std::string_view s) {
        auto bar = s.find('|');
        if (bar == std::string_view::npos)
            return std::pair(s, std::string_view());
        return std::pair(s.substr(0, bar), s.substr(bar + 1));
    };
    auto [kind_part, rest] = split(value);
    auto [size_part, letters] = split(rest);
    std::string kind = trimmed(kind_part);
    if (kind.empty())
        kind = "Disk";
    std::string text = kind;
    if (auto gib = bytes_to_gib(trim_text(size_part)))
        text = std::to_string(*gib) + " GB " + kind;
    if (!letters.empty())
        text += " (" + std::string(letters) + ")";
    return text;
}

}  // namespace

// Only releases 10 and 11 pass, and only they get an edition name: "10" with "Professional" gives
// "Windows 10 Pro", "8.1" gives the error "Win 8.1", and an empty release "Win Unknown".
CheckStatus os_status(std::string_view release, const std::string& edition_id)
{
    constexpr std::string_view prefix = "Windows ";
    if (release.substr(0, prefix.size()) == prefix)
        release.remove_prefix(prefix.size());
    std::string name(release.empty() ? std::string_view("Unknown") : release);
    if (name != "10" && name != "11")
        return {"error", "Win " + name};
    std::string text = "Windows " + name;
    if (auto it = WIN32_EDITION_NAMES.find(edition_id); it != WIN32_EDITION_NAMES.end())
        text += " " + it->second;
    return {"ok", text};
}

// Looks at the last two characters, so both AMD64 and ARM64 count as 64-bit. An empty name is
// reported as 32-bit.
CheckStatus architecture_status(std::string_view architecture)
{
    bool is_64 = architecture.size() >= 2 && architecture.substr(architecture.size() - 2) == "64";
    return is_64 ? CheckStatus{"ok", "64-bit"} : CheckStatus{"error", "32-bit"};
}

// Despite the name, the statuses are complete on return; no work goes on in the background.
SystemInfoStatuses get_system_info_async()
{
    SystemInfoStatuses s;
    s.os = os_status(platform::windows_release_name(), platform::windows_edition_id());
    s.arch = architecture_status(platform::processor_architecture());
    s.winget = platform::find_program("winget").empty() ? CheckStatus{"error", "Missing"}
                                                        : CheckStatus{"ok", "Installed"};
    return s;
}

// The query selects licensing products that have a key installed and prints one status number for
// each, where 1 means licensed. A single 1 is enough, whatever the other lines say; the exit code
// is not consulted.
CheckStatus check_windows_activation()
{
    auto run = run_wmi_command_line(
        "powershell -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "
        "\"(Get-WmiObject -Query 'SELECT LicenseStatus FROM SoftwareLicensingProduct WHERE PartialProductKey IS "
        "NOT NULL').LicenseStatus\"",
        limit(ACTIVATION_TIMEOUT));
    if (!run)
        return {"error", "Check Failed"};
    if (run->timed_out)
        return {"warning", "Timeout"};
    // Held here: the lines are views into it, and a temporary in the loop's
    // range would be gone before the first line is read.
    const std::string text = decode_utf8_dropping_invalid(run->out);
    for (auto line : split_lines(text))
        if (digit_line(line) == 1)
            return {"ok", "Activated"};
    return {"error", "Not Activated"};
}

// The result has four forms: a failure text, a timeout, a count, or none of these when PowerShell
// ran but printed no usable number. Only the last form is logged here, with both streams cut to
// 500 characters; the caller reports the others.
DriverCount _count_driver_errors(const std::string& command, std::chrono::seconds timeout)
{
    auto args = powershell_switches();
    args.insert(args.end(), {"-Command", command});
    auto run = run_powershell("powershell", args, limit(timeout));
    DriverCount result;
    if (!run) {
        result.failure = run.error().message;
        return result;
    }
    if (run->timed_out) {
        result.timed_out = true;
        return result;
    }
    const std::string out = decode_utf8_dropping_invalid(run->out);
    // No break here: a later number replaces an earlier one, so the last one counts.
    for (auto line : split_lines(out))
        if (auto n = digit_line(line))
            result.count = n;
    if (!result.count) {
        const std::string err = decode_utf8_dropping_invalid(run->err);
        log_warning("Driver check produced no count (exit " + std::to_string(run->exit_code) + "): stdout=" +
                    quoted(first_chars(trim_text(out), 500)) + " stderr=" + quoted(first_chars(trim_text(err), 500)));
    }
    return result;
}

CheckStatus check_windows_drivers()
{
    DriverCount counted = _count_driver_errors(DRIVER_ERRORS_WMI, DRIVER_WMI_TIMEOUT);
    // The second command runs only if the first one finished without a number. A timeout or a
    // failed start is final, so the longer second limit is not added to it.
    if (!counted.timed_out && !counted.count && counted.failure.empty())
        counted = _count_driver_errors(DRIVER_ERRORS_PNP, DRIVER_PNP_TIMEOUT);
    if (counted.timed_out)
        return {"warning", "Timeout"};
    if (!counted.failure.empty()) {
        log_warning("Driver check failed: " + counted.failure);
        return {"warning", "Check Failed"};
    }
    // Must come before the count is read; a missing count is a failed check and not zero errors.
    if (!counted.count)
        return {"warning", "Check Failed"};
    if (*counted.count > 0)
        return {"error", std::to_string(*counted.count) + " Errors"};
    return {"ok", "Clean"};
}

// Tests that the program file exists, not that the agent is running.
CheckStatus check_trend_micro_installed()
{
    return platform::windows_file_exists(TREND_MICRO_AGENT) ? CheckStatus{"ok", "Installed"}
                                                            : CheckStatus{"error", "Not found!"};
}

// The text must already be trimmed, as a blank makes it no integer.
std::optional<std::int64_t> bytes_to_gib(std::string_view text)
{
    auto bytes = parse_integer(text, true);
    if (!bytes)
        return std::nullopt;
    const bool negative = *bytes < 0;
    // Magnitude in unsigned arithmetic: -INT64_MIN does not fit the signed type.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(*bytes)
                                             : static_cast<std::uint64_t>(*bytes);
    std::uint64_t q = magnitude / GIB;
    const std::uint64_t r = magnitude % GIB;
    // Compares twice the remainder with a full GiB to avoid fractions: 1610612736 bytes (1.5 GiB)
    // give 2, and 2684354560 (2.5 GiB) also give 2, because an exact half moves only an odd
    // quotient up.
    if (r * 2 > GIB || (r * 2 == GIB && q % 2 == 1))
        ++q;
    return negative ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

// Lines without "=" and unknown keys are skipped, so stray output does no harm. Only the first "="
// separates, which lets a value contain more of them. Keys must match exactly, while values are
// trimmed.
HardwareInfo parse_hardware_output(std::string_view text)
{
    // The script writes UTF-8 without a mark, but a mark must not hide the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    HardwareInfo hw;
    for (auto line : split_lines(text)) {
        auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        const std::string value = trimmed(line.substr(eq + 1));
        // A repeated key overwrites a single field but adds an entry to a list. Empty values leave
        // the CPU and serial defaults in place, whereas an empty core or thread count replaces its
        // "?".
        if (key == "CPU") {
            if (!value.empty())
                hw.cpu = value;
        } else if (key == "CORES") {
            hw.cores = value;
        } else if (key == "THREADS") {
            hw.threads = value;
        } else if (key == "RAMBYTES") {
            if (auto gib = bytes_to_gib(value))
                hw.ram_gb = gib;
        } else if (key == "RAMMODULES") {
            hw.ram_modules = value;
        } else if (key == "RAMSLOTSTOTAL") {
            hw.ram_slots_total = value;
        } else if (key == "RAMTYPE") {
            hw.ram_type = value;
        } else if (key == "SERIAL") {
            if (!value.empty())
                hw.serial = value;
        } else if (key == "DISK") {
            hw.disks.push_back(disk_text(value));
        } else if (key == "IP") {
            if (!value.empty())
                hw.private_ips.push_back(value);
        } else if (key == "GPU") {
            if (!value.empty())
                hw.gpus.push_back(value);
        }
    }
    return hw;
}

// An unset address, no HTTP client, an incomplete request, a status outside 200 to 299 and a body
// that does not look like an address all give the same word, so the caller needs no error path.
std::string fetch_public_ip()
{
    const std::string& url = settings().public_ip_url;
    HttpClient* client = http_client();
    if (url.empty() || !client)
        return "Unavailable";
    HttpRequest request;
    request.url = url;
    request.connect_timeout = PUBLIC_IP_TIMEOUT;
    request.read_timeout = PUBLIC_IP_TIMEOUT;
    // The probe promises its answer within the time, not within each wait.
    request.total_timeout = PUBLIC_IP_TIMEOUT;
    request.max_body_bytes = PUBLIC_IP_MAX_BYTES;
    HttpResponse response = client->perform(request);
    if (!response.completed || response.status < 200 || response.status >= 300)
        return "Unavailable";
    std::string address = trimmed(response.body);
    return looks_like_address(address) ? address : "Unavailable";
}

// The steps run one after the other, so their time limits add up. The address is requested only
// after the script has finished in time; a failed script costs no network wait.
std::optional<HardwareInfo> get_hardware_info()
{
    auto args = powershell_switches();
    args.insert(args.end(), {"-File", get_resource_path("scripts/ps1/getHardwareInfo.ps1")});
    auto run = run_powershell("powershell.exe", args, limit(HARDWARE_TIMEOUT));
    if (!run) {
        log_warning("Device Info error: " + run.error().message);
        return std::nullopt;
    }
    if (run->timed_out) {
        log_warning("Device Info error: powershell.exe timed out after " + std::to_string(HARDWARE_TIMEOUT.count()) +
                    " seconds");
        return std::nullopt;
    }
    // The exit code is not consulted: a script that ends without output still gives a record,
    // filled with the defaults.
    HardwareInfo hw = parse_hardware_output(decode_utf8_dropping_invalid(run->out));
    hw.public_ip = fetch_public_ip();
    return hw;
}

// The static inside the function is built on first use, so it is ready even for a caller that runs
// during program start, and the reference gives tests and probes the same object.
platform::Seam<std::optional<std::chrono::milliseconds>>& probe_timeout_cap_seam()
{
    static platform::Seam<std::optional<std::chrono::milliseconds>> seam;
    return seam;
}

}  // namespace voradoriva::core
