#include "deployment_preflight.h"

#include "config_ops.h"

namespace voradoriva::core {

namespace {

// Desktops have no built-in camera or microphone worth testing.
bool is_stationary(const std::string& type) { return type == "PC" || type == "WS"; }

}  // namespace

std::vector<std::string> get_preflight_warnings(const PreflightInputs& inputs,
                                                const std::vector<const CatalogEntry*>& selected)
{
    std::vector<std::string> warnings;
    if (!inputs.elevated)
        warnings.emplace_back("VoradoRiva is not running as administrator: most tweaks will fail.");
    if (inputs.sys_check_error.value_or(false))
        warnings.emplace_back(
            "System Check reports an error (OS/Architecture/Winget/Activation/Drivers) - see Dashboard.");
    if (inputs.tm_check_result && inputs.tm_check_result->first == "error")
        warnings.emplace_back("Antivirus (Trend Micro) is not installed.");

    // A value of another type than a boolean is treated like a test never made.
    std::optional<bool> test_passed;
    if (auto it = inputs.config.find("audio_video_test_passed"); it != inputs.config.end() && it->is_boolean())
        test_passed = it->get<bool>();
    const std::string type = taken_computer_type(inputs.config);
    if (test_passed == false || (!test_passed && !type.empty() && !is_stationary(type)))
        warnings.emplace_back("Cam/Audio test has not passed.");

    if (config_text(inputs.config, "customer_id").empty()) {
        warnings.emplace_back("No customer number is set.");
        for (const CatalogEntry* entry : selected)
            if (entry && entry->requires_customer_number)
                warnings.push_back("'" + entry->name + "' requires a customer number.");
    }
    return warnings;
}

}  // namespace voradoriva::core
