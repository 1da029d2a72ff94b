// Stands in for Windows tools and misbehaving children in tests. Runs a list
// of actions in order; a stand-in script passes the tool's own arguments after
// "--args" so that `record` can write them down.
//
//   print TEXT | eprint TEXT | printn TEXT (no line end) | crlf TEXT
//   cr N MS        N progress updates ended by CR only, MS apart
//   bytes N        N bytes of 'x' (lines of 80) on stdout
//   utf16 TEXT     TEXT as UTF-16LE without a byte-order mark
//   hex HEX        raw bytes, e.g. 55 6e 67 81 6c ("Ung\x81l" in CP850)
//   sleep MS | hang
//   spin MS        busy for MS milliseconds (uses processor time, writes nothing)
//   linger MS      starts a grandchild that holds stdout/stderr for MS
//   linger-out MS  the same, holding stdout only
//   run-file       runs the actions listed, one per line, in the first tool
//                  argument that names a file (a stand-in script's "content")
//   env NAME       prints the variable's value (or <unset>)
//   record-env FILE NAME  appends NAME=value (or NAME unset) as one line
//   record FILE    appends the tool arguments as one JSON array line
//   record-line FILE  appends the tool's command line after its name as one
//                  line, as the caller wrote it on Windows (for cmd.exe-style
//                  tools that parse their own line), else the arguments joined
//   record-value NAME FILE  appends the variable's value (or <unset>) as a line
//   exit-if-arg TEXT CODE exits with CODE when a tool argument contains TEXT
//   record-call FILE LABEL NAMES  appends one JSON object line: the label, the
//                  tool arguments and the listed variables (comma-separated
//                  NAMES; null when unset), in one write so calls never mix
//   cwd            prints the working directory
//   lock NAME      takes the single-instance lock: prints "locked" or "refused"
//   exit CODE      exits with CODE (decimal or 0x hex, 32 bits)
//   when TEXT ... end
//                  the actions up to "end" run only when a tool argument
//                  contains TEXT (one stand-in answering two commands)
//
// On Windows a stand-in is a copy of this program with its actions in
// "<copy>.standin" beside it (one per line); every argument is then the
// tool's own. A first argument "--helper" ignores that file.
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/single_instance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::filesystem::path utf8_path(const std::string& s)
{
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

std::string json_quote(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

void put(const std::string& s, FILE* f = stdout)
{
    std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
}

[[noreturn]] void exit_with(unsigned long code)
{
    if (code > 255) {
        if (auto dir = voradoriva::platform::get_env("VORADORIVA_EXIT_CODE_DIR"); dir && !dir->empty())
            std::ofstream(utf8_path(*dir + "/" + std::to_string(voradoriva::platform::current_process_id()) + ".code"))
                << code;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(static_cast<int>(code));
}

}  // namespace

int main(int argc, char** argv)
{
    namespace platform = voradoriva::platform;
    platform::set_stdio_binary();
    const auto args = platform::command_line_arguments(argc, argv);
    const std::string self = platform::current_executable_path();
    std::vector<std::string> actions;
    std::vector<std::string> tool_args;
    bool in_args = false;
    bool whole_line_is_tools = false;  // a Windows stand-in: no "--args" marker
    std::size_t first = 1;
    if (args.size() > 1 && args[1] == "--helper") {
        first = 2;
    } else if (std::ifstream standin(utf8_path(self + ".standin"), std::ios::binary); standin) {
        for (std::string line; std::getline(standin, line);)
            actions.push_back(line);
        in_args = true;
        whole_line_is_tools = true;
    }
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!in_args && a == "--args") {
            in_args = true;
            continue;
        }
        (in_args ? tool_args : actions).push_back(a);
    }
    auto need = [&](std::size_t i) -> const std::string& {
        if (i >= actions.size()) {
            std::cerr << "testhelper: missing argument\n";
            std::exit(120);
        }
        return actions[i];
    };
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const std::string& act = actions[i];
        if (act == "print") {
            put(need(++i) + "\n");
        } else if (act == "printn") {
            put(need(++i));
        } else if (act == "crlf") {
            put(need(++i) + "\r\n");
        } else if (act == "eprint") {
            put(need(++i) + "\n", stderr);
        } else if (act == "cr") {
            int n = std::stoi(need(++i));
            int ms = std::stoi(need(++i));
            for (int k = 1; k <= n; ++k) {
                put("progress " + std::to_string(k) + "/" + std::to_string(n) + "\r");
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
        } else if (act == "bytes") {
            // N bytes of 80-byte lines, each starting with its number, so any
            // two lengths of the output end differently.
            unsigned long long n = std::stoull(need(++i));
            std::string block;
            for (unsigned long long line = 0; n > 0;) {
                block.clear();
                while (block.size() < 65536) {
                    char number[16];
                    std::snprintf(number, sizeof number, "%07llu", line++ % 10000000ull);
                    block += number;
                    block.append(72, 'x');
                    block.push_back('\n');
                }
                std::size_t k = n < block.size() ? static_cast<std::size_t>(n) : block.size();
                std::fwrite(block.data(), 1, k, stdout);
                n -= k;
            }
            std::fflush(stdout);
        } else if (act == "utf16") {
            // ASCII and Latin-1 input only, enough for tests.
            std::string text = need(++i), out;
            for (std::size_t k = 0; k < text.size(); ++k) {
                unsigned char c = static_cast<unsigned char>(text[k]);
                unsigned cp = c;
                if (c >= 0xC0 && k + 1 < text.size()) {
                    cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[k + 1]) & 0x3F);
                    ++k;
                }
                out.push_back(static_cast<char>(cp & 0xFF));
                out.push_back(static_cast<char>(cp >> 8));
            }
            put(out);
        } else if (act == "hex") {
            std::string hex = need(++i), out;
            for (std::size_t k = 0; k + 1 < hex.size();) {
                if (hex[k] == ' ') {
                    ++k;
                    continue;
                }
                out.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
                k += 2;
            }
            put(out);
        } else if (act == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(need(++i))));
        } else if (act == "spin") {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(need(++i)));
            volatile unsigned long long sink = 0;
            while (std::chrono::steady_clock::now() < end)
                sink = sink + 1;
        } else if (act == "hang") {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        } else if (act == "linger") {
            platform::ProcessOptions options;
            options.program = self;
            options.working_dir = voradoriva::platform::child_working_dir();
            options.args = {"--helper", "sleep", need(++i)};
            options.stdout_mode = platform::StreamMode::Inherit;
            options.stderr_mode = platform::StreamMode::Inherit;
            auto started = platform::start_process(options);
            // Left running on purpose; kept reachable so a leak checker does
            // not change our exit code.
            [[maybe_unused]] static platform::Process* lingering = nullptr;
            lingering = started ? started->release() : nullptr;
        } else if (act == "linger-out") {
            voradoriva::platform::ProcessOptions options;
            options.program = std::filesystem::absolute(argv[0]).string();
            options.working_dir = voradoriva::platform::child_working_dir();
            options.args = {"sleep", need(++i)};
            options.stdout_mode = voradoriva::platform::StreamMode::Inherit;
            options.stderr_mode = voradoriva::platform::StreamMode::Null;
            auto started = voradoriva::platform::start_process(options);
            // Left running on purpose; kept reachable so a leak checker does
            // not change our exit code.
            [[maybe_unused]] static voradoriva::platform::Process* lingering = nullptr;
            lingering = started ? started->release() : nullptr;
        } else if (act == "run-file") {
            std::vector<std::string> listed;
            for (const auto& arg : tool_args) {
                std::error_code ec;
                if (!std::filesystem::is_regular_file(arg, ec))
                    continue;
                std::ifstream in(arg, std::ios::binary);
                for (std::string line; std::getline(in, line);) {
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    listed.push_back(line);
                }
                break;
            }
            // `act` refers into `actions`; it is not used after this insert.
            actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(i) + 1, listed.begin(), listed.end());
        } else if (act == "env") {
            put(platform::get_env(need(++i)).value_or("<unset>") + "\n");
        } else if (act == "record-env") {
            const std::string file = need(++i);
            const std::string name = need(++i);
            auto value = platform::get_env(name);
            std::ofstream(utf8_path(file), std::ios::app | std::ios::binary)
                << name << (value ? "=" + *value : std::string(" unset")) << "\n";
        } else if (act == "record") {
            std::ofstream out(utf8_path(need(++i)), std::ios::app | std::ios::binary);
            out << "[";
            for (std::size_t k = 0; k < tool_args.size(); ++k)
                out << (k ? "," : "") << json_quote(tool_args[k]);
            out << "]\n";
        } else if (act == "record-line") {
            std::string line;
            if (whole_line_is_tools)
                line = platform::command_line_tail(argc, argv);
            else
                for (std::size_t k = 0; k < tool_args.size(); ++k)
                    line += (k ? " " : "") + tool_args[k];
            std::ofstream(utf8_path(need(++i)), std::ios::app | std::ios::binary) << line << "\n";
        } else if (act == "record-value") {
            const std::string name = need(++i);
            std::ofstream out(utf8_path(need(++i)), std::ios::app | std::ios::binary);
            out << platform::get_env(name).value_or("<unset>") << "\n";
        } else if (act == "exit-if-arg") {
            const std::string text = need(++i);
            const unsigned long code = std::stoul(need(++i), nullptr, 0);
            for (const auto& arg : tool_args)
                if (arg.find(text) != std::string::npos)
                    exit_with(code);
        } else if (act == "record-call") {
            const std::string file = need(++i);
            std::string line = "{\"label\":" + json_quote(need(++i)) + ",\"args\":[";
            for (std::size_t k = 0; k < tool_args.size(); ++k)
                line += (k ? "," : "") + json_quote(tool_args[k]);
            line += "],\"env\":{";
            const std::string names = need(++i) + ",";
            bool first_name = true;
            for (std::size_t start = 0, comma; (comma = names.find(',', start)) != std::string::npos;
                 start = comma + 1) {
                const std::string name = names.substr(start, comma - start);
                if (name.empty())
                    continue;
                auto value = platform::get_env(name);
                line += (first_name ? "" : ",") + json_quote(name) + ":" + (value ? json_quote(*value) : "null");
                first_name = false;
            }
            line += "}}\n";
            std::ofstream(utf8_path(file), std::ios::app | std::ios::binary)
                .write(line.data(), static_cast<std::streamsize>(line.size()));
        } else if (act == "lock") {
            put(platform::acquire_single_instance_lock(need(++i)) ? "locked\n" : "refused\n");
        } else if (act == "cwd") {
            auto cwd = std::filesystem::current_path().u8string();
            put(std::string(cwd.begin(), cwd.end()) + "\n");
        } else if (act == "exit") {
            exit_with(std::stoul(need(++i), nullptr, 0));
        } else if (act == "when") {
            const std::string& text = need(++i);
            bool match = false;
            for (const auto& arg : tool_args)
                match = match || arg.find(text) != std::string::npos;
            while (!match && i + 1 < actions.size() && actions[i + 1] != "end")
                ++i;
        } else if (act == "end") {
        } else {
            std::cerr << "testhelper: unknown action " << act << "\n";
            return 121;
        }
    }
    return 0;
}
