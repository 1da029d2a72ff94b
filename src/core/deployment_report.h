#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voradoriva::core {

// One task as the customer file shows it.
struct ReportTask {
    std::string name;
    std::string status;       // "success", "failed", "skipped", "cancelled", "pending"
    std::string status_text;  // the row's text: "Completed", "Error (Code: 1603)", ...
    std::string duration;     // "12.3s", empty when no child ran
    std::string code_note;    // the exit code's name and meaning, or empty
    std::string output_tail;  // the last lines of its output, or empty
};

// What one run leaves for the customer file.
struct DeploymentReport {
    std::string customer;
    std::string pc_name;
    std::string serial;
    std::string windows_edition;
    std::string activation;
    std::string technician;
    std::string version;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
    std::string summary;  // "5 succeeded, 1 failed."
    bool cancelled = false;
    std::optional<std::string> restore_point;  // "VoradoRiva deployment (sequence 12)"
    std::vector<ReportTask> tasks;
};

// &, <, >, " and ' as character references; everything else unchanged.
std::string html_escape(std::string_view text);

// The values a report must never show: the service keys held, the lab Wi-Fi
// pass phrase, and the query of any web address (signed upload addresses carry
// their signature there) are replaced by "[removed]".
std::string remove_secrets(std::string text, const std::vector<std::string>& secrets);

// One self-contained page (styles inline, no scripts, nothing loaded from
// elsewhere). Every text goes through remove_secrets and html_escape.
std::string render_deployment_report(const DeploymentReport& report, const std::vector<std::string>& secrets);

// "deploy_YYYY-MM-DD_HH-MM-SS.html" in the log folder, beside the step log,
// from the local time of `started`.
std::string deployment_report_path(std::chrono::system_clock::time_point started);

// The last `max_lines` non-empty lines of `text`, at most `max_chars` characters.
std::string output_tail(std::string_view text, std::size_t max_lines = 12, std::size_t max_chars = 1500);

// "PC: X" lines of the machine context header: the value after "Name: ", or empty.
std::string header_value(const std::string& header, const std::string& name);

}  // namespace voradoriva::core
