#include "deployment_report.h"

#include "console_decode.h"
#include "paths.h"
#include "platform/local_time.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace voradoriva::core {

namespace {

std::string local_text(std::chrono::system_clock::time_point when, const char* format)
{
    const std::tm tm = platform::local_time(std::chrono::system_clock::to_time_t(when));
    char buf[64];
    return std::strftime(buf, sizeof buf, format, &tm) ? buf : "";
}

bool is_address_end(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '"' || c == '\''; }

// Cuts the query (and fragment) off every http and https address.
std::string without_queries(std::string text)
{
    for (std::size_t at = 0; (at = text.find("http", at)) != std::string::npos;) {
        const bool address = text.compare(at, 7, "http://") == 0 || text.compare(at, 8, "https://") == 0;
        std::size_t end = at;
        while (end < text.size() && !is_address_end(text[end]))
            ++end;
        const std::size_t query = address ? text.find_first_of("?#", at) : std::string::npos;
        if (query != std::string::npos && query < end) {
            text.replace(query, end - query, "?[removed]");
            end = query + 10;
        }
        at = std::max(end, at + 4);
    }
    return text;
}

const char* outcome_label(const std::string& status)
{
    if (status == "success")
        return "Succeeded";
    if (status == "failed")
        return "Failed";
    if (status == "skipped")
        return "Skipped";
    if (status == "cancelled")
        return "Not started (cancelled)";
    return "Not started";
}

const char* const kStyle = "body{font-family:Segoe UI,Arial,sans-serif;margin:24px;color:#222}"
                           "h1{font-size:22px}table{border-collapse:collapse;width:100%;margin-bottom:18px}"
                           "th,td{border:1px solid #ccc;padding:6px 8px;text-align:left;vertical-align:top}"
                           "th{background:#f0f0f0}.success{color:#1b7f3b}.failed{color:#b3261e}"
                           ".skipped,.cancelled,.pending{color:#8a6d00}"
                           "pre{margin:0;white-space:pre-wrap;font-family:Consolas,monospace;font-size:12px}";

}  // namespace

std::string html_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string remove_secrets(std::string text, const std::vector<std::string>& secrets)
{
    for (const auto& secret : secrets) {
        if (secret.empty())
            continue;
        for (std::size_t at = 0; (at = text.find(secret, at)) != std::string::npos; at += 9)
            text.replace(at, secret.size(), "[removed]");
    }
    return without_queries(std::move(text));
}

std::string render_deployment_report(const DeploymentReport& report, const std::vector<std::string>& secrets)
{
    auto text = [&](const std::string& value) {
        return html_escape(remove_secrets(value.empty() ? std::string("Unknown") : value, secrets));
    };
    auto optional_text = [&](const std::string& value) { return html_escape(remove_secrets(value, secrets)); };
    const char* stamp = "%Y-%m-%d %H:%M:%S";
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Deployment report " +
                       text(report.pc_name) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html += std::string("<h1>Deployment report") + (report.cancelled ? " (cancelled)" : "") + "</h1>\n<table>\n";
    const std::pair<const char*, std::string> facts[] = {
        {"Customer", text(report.customer)},
        {"PC name", text(report.pc_name)},
        {"Serial number", text(report.serial)},
        {"Windows", text(report.windows_edition)},
        {"Activation", text(report.activation)},
        {"Technician", text(report.technician)},
        {"Started", local_text(report.started, stamp)},
        {"Ended", local_text(report.ended, stamp)},
        {"Restore point", report.restore_point ? text(*report.restore_point) : std::string("None")},
        {"Result", text(report.summary)},
        {"Program version", text(report.version)},
    };
    for (const auto& [label, value] : facts)
        html += std::string("<tr><th>") + label + "</th><td>" + value + "</td></tr>\n";
    html += "</table>\n<table>\n<tr><th>Task</th><th>Outcome</th><th>Duration</th><th>Code</th><th>Output</th></tr>\n";
    for (const auto& task : report.tasks) {
        const std::string status = task.status.empty() ? "pending" : task.status;
        std::string outcome = outcome_label(status);
        if (!task.status_text.empty() && task.status_text != "Completed")
            outcome += ": " + task.status_text;
        html += "<tr class=\"" + html_escape(status) + "\"><td>" + optional_text(task.name) + "</td><td>" +
                optional_text(outcome) + "</td><td>" + optional_text(task.duration) + "</td><td>" +
                optional_text(task.code_note) + "</td><td><pre>" + optional_text(task.output_tail) +
                "</pre></td></tr>\n";
    }
    html += "</table>\n</body>\n</html>\n";
    return html;
}

std::string deployment_report_path(std::chrono::system_clock::time_point started)
{
    return to_utf8(to_path(log_dir()) / to_path(local_text(started, "deploy_%Y-%m-%d_%H-%M-%S.html")));
}

std::string output_tail(std::string_view text, std::size_t max_lines, std::size_t max_chars)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trim_text(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    std::string out;
    const std::size_t first = lines.size() > max_lines ? lines.size() - max_lines : 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        out += (out.empty() ? "" : "\n") + std::string(lines[i]);
    return std::string(last_chars(out, max_chars));
}

std::string header_value(const std::string& header, const std::string& name)
{
    const std::string key = name + ": ";
    for (std::size_t start = 0; start < header.size();) {
        std::size_t end = header.find('\n', start);
        if (end == std::string::npos)
            end = header.size();
        if (header.compare(start, key.size(), key) == 0)
            return header.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return "";
}

}  // namespace voradoriva::core
