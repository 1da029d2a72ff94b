#pragma once

#include "platform/process.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace voradoriva::core {

// The three files of one update channel on the company file server.
struct UpdateUrls {
    std::string channel;     // "stable" or "beta"
    std::string version;     // UPDATE_URL / BETA_UPDATE_URL
    std::string executable;  // EXE_DOWNLOAD_URL / BETA_EXE_DOWNLOAD_URL
    std::string checksum;    // CHECKSUM_URL / BETA_CHECKSUM_URL
};

// Pre-release builds follow the beta channel.
UpdateUrls _update_urls(bool prerelease, const std::string& base_url);
// This build's channel on the configured server.
UpdateUrls _update_urls();

inline constexpr const char* UPDATE_DIR_NAME = "VoradoRivaUpdate";
inline constexpr const char* NEW_EXE_NAME = "VoradoRivaLatest.exe";
inline constexpr const char* REPLACE_SCRIPT_NAME = "update_velmor.bat";
// Written before the script starts: the version being installed.
inline constexpr const char* UPDATE_PENDING_NAME = "update_pending.txt";
// Written by the script: one word, "done", "locked", "move" or "restore".
inline constexpr const char* UPDATE_RESULT_NAME = "update_result.txt";

// What an update works with. The running program's values by default; tests
// give their own.
struct UpdateEnvironment {
    std::string running_version;
    bool prerelease = false;
    std::string base_url;
    std::string public_key;       // Base64 Ed25519 key; empty: SHA-256 only
    std::string executable_path;  // the running program's file
    bool packaged = false;        // runs from the packaged executable
    std::string update_dir;       // the update folder in the temporary folder
};

UpdateEnvironment current_update_environment();

// Set once at start: whether this process is the packaged program (it carries
// its data files) rather than a development build.
void set_packaged_program(bool packaged);

// A checksum file: the first word is the SHA-256 (any letter case, given back
// in lower case); a line beginning with the signature prefix carries the
// signature. Nothing when the file holds no word at all.
struct Checksum {
    std::string hash;
    std::string signature;  // Base64, empty when unsigned
};
std::optional<Checksum> parse_checksum(const std::string& text);

// The published version when it differs in any way from the running one
// (versions are not ordered), else nothing. Failures are logged as warnings;
// a version file that holds more than one word of letters, digits and
// . - + _ (a captive portal's page) is one of them.
std::optional<std::string> check_for_updates();
std::optional<std::string> check_for_updates(const UpdateEnvironment& env);

// Downloads and verifies the published executable, writes it and the replace
// script into the update folder and starts the script, which waits for this
// process to end, swaps the files and starts the program again. `offered_version` is what check_for_updates
// returned; a signed channel's statement names it. Blocks for the downloads.
std::pair<bool, std::string> start_self_update(const std::string& offered_version);
std::pair<bool, std::string> start_self_update(const std::string& offered_version, const UpdateEnvironment& env);

// What an update that was started before this run came to, told once: the
// pending and result files are removed when read. Logged as well.
struct UpdateOutcome {
    bool installed = false;
    std::string message;  // "Updated to v..." / "The update could not be installed: ..."
};
std::optional<UpdateOutcome> take_update_outcome();
std::optional<UpdateOutcome> take_update_outcome(const UpdateEnvironment& env);

// The replace script as written (CR LF). Its values come from the environment
// of the command interpreter that runs it: OLD_EXE, OLD_DIR, OLD_PID, NEW_EXE,
// VR_RESULT and VR_SELF.
std::string build_replace_script();

// One replacement: the program's file, the new one, the script, where the
// script writes its outcome, and the process that must end first.
struct ReplaceJob {
    std::string script;
    std::string old_exe;
    std::string new_exe;
    std::string result;
    std::uint32_t pid = 0;
};

// How the script is started: cmd without delayed expansion, AutoRun or a
// window, with its values in its environment and its output discarded.
platform::ProcessOptions replace_script_launch(const ReplaceJob& job);

}  // namespace voradoriva::core
