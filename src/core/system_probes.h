#pragma once

#include "platform/seam.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voradoriva::core {

// A probe's verdict: the state word ("ok", "warning", "error") and the text
// the dashboard shows.
using CheckStatus = std::pair<std::string, std::string>;

// Windows edition identifier -> the name shown after the release.
extern const std::map<std::string, std::string> WIN32_EDITION_NAMES;

struct SystemInfoStatuses {
    CheckStatus os;
    CheckStatus arch;
    CheckStatus winget;
};

// Release, edition, architecture and winget, read without a child process
// (cheap enough for the UI thread).
SystemInfoStatuses get_system_info_async();

// The pieces of get_system_info_async. `release` is "10", "11", "8.1"...;
// a leading "Windows " is dropped.
CheckStatus os_status(std::string_view release, const std::string& edition_id);
CheckStatus architecture_status(std::string_view architecture);

// Each blocks (run them on a worker thread) and never throws; every failure
// becomes a status.
CheckStatus check_windows_activation();     // up to 15 s
CheckStatus check_windows_drivers();        // up to 15 + 20 s
CheckStatus check_trend_micro_installed();  // one file test

extern const char* const DRIVER_ERRORS_WMI;
extern const char* const DRIVER_ERRORS_PNP;

struct DriverCount {
    std::optional<std::int64_t> count;
    bool timed_out = false;
    std::string failure;  // set when PowerShell could not be started
};

// Runs one counting command; the last line of standard output that consists
// only of digits is the count, whatever the exit code.
DriverCount _count_driver_errors(const std::string& command, std::chrono::seconds timeout);

struct HardwareInfo {
    std::string cpu = "Unknown";
    std::string cores = "?";
    std::string threads = "?";
    std::optional<std::int64_t> ram_gb;
    std::string ram_modules = "?";
    std::string ram_slots_total = "?";
    std::string ram_type;
    std::string serial = "Unknown";
    std::vector<std::string> disks;
    std::vector<std::string> private_ips;
    std::vector<std::string> gpus;
    std::string public_ip;
};

// Reads the hardware script's KEY=VALUE lines into a fresh record (public_ip
// stays empty).
HardwareInfo parse_hardware_output(std::string_view text);

// Bytes to whole GiB, halves to the even neighbour; nothing when `text` is
// not an integer.
std::optional<std::int64_t> bytes_to_gib(std::string_view text);

// Runs the hardware script (15 s) and asks the echo service for the public
// address (3 s). Nothing when the script could not be run.
std::optional<HardwareInfo> get_hardware_info();

// The trimmed answer of the public IP echo service, or "Unavailable".
std::string fetch_public_ip();

// Tests: every probe's time limit becomes at most the cap held here (nothing:
// the real ones).
platform::Seam<std::optional<std::chrono::milliseconds>>& probe_timeout_cap_seam();

}  // namespace voradoriva::core
