#include "computer_type.h"

#include "logging.h"
#include "wmi_query.h"

#include <charconv>
#include <chrono>
#include <string_view>

namespace voradoriva::core {

namespace {

constexpr auto DETECTION_TIMEOUT = std::chrono::seconds(15);

std::string_view trim(std::string_view s)
{
    const char* ws = " \t\r\n\v\f";
    auto first = s.find_first_not_of(ws);
    if (first == std::string_view::npos)
        return {};
    // For "10\r\n" first is 0 and the last kept index is 1, which gives length 2 and "10".
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

}  // namespace

std::string chassis_type_to_code(long chassis_type)
{
    switch (chassis_type) {
    case 8:   // Portable
    case 9:   // Laptop
    case 10:  // Notebook
    case 11:  // Hand Held
    case 12:  // Docking Station
    case 14:  // Sub Notebook
    case 31:  // Convertible
        return "NB";
    case 30:  // Tablet
    case 32:  // Detachable
        return "TB";
    case 13:  // All in One
        return "AIO";
    case 17:  // Main Server Chassis
    case 23:  // Rack Mount Chassis
        return "HV";
    // Takes unknown numbers too, so a number that parses always yields a code.
    default: return "PC";
    }
}

std::optional<std::string> detect_computer_type()
{
    auto output = run_wmi_query("powershell -NoProfile -NonInteractive -ExecutionPolicy Bypass -command "
                                "\"(Get-WmiObject -Class Win32_SystemEnclosure).ChassisTypes[0]\"",
                                DETECTION_TIMEOUT);
    std::string failure = output.error_message();
    if (output) {
        std::string_view text = trim(*output);
        if (text.empty())
            return std::nullopt;
        long number = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec == std::errc() && end == text.data() + text.size())
            return chassis_type_to_code(number);
        failure = "not a chassis type number: " + std::string(text.substr(0, 80));
    }
    log_warning("Computer Type Detection error: " + failure);
    return std::nullopt;
}

}  // namespace voradoriva::core
