#include "self_update.h"

#include "console_decode.h"
#include "file_io.h"
#include "http.h"
#include "logging.h"
#include "paths.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings.h"
#include "update_signature.h"
#include "version.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace voradoriva::core {

namespace {

std::atomic<bool> g_packaged{false};

constexpr const char* kDevelopmentMode = "Self-update is disabled in development mode.";
constexpr const char* kIntegrityFailed = "Downloaded update failed the integrity check and was discarded.";
constexpr const char* kBadSignature = "Update signature is not valid; the update was discarded.";
// The published version and checksum files are a line each; the build is held
// in memory until its hash is checked, so it has a ceiling too.
constexpr std::uint64_t VERSION_FILE_MAX_BYTES = 1024;
constexpr std::uint64_t CHECKSUM_FILE_MAX_BYTES = 4ull * 1024;
constexpr std::uint64_t UPDATE_BUILD_MAX_BYTES = 512ull * 1024 * 1024;

void remove_quietly(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(to_path(path), ec);
}

// The folder a program's file lies in, as the command interpreter takes it
// ("C:\\" for a file at the top of a drive).
std::string folder_of(const std::string& file)
{
    const auto cut = file.find_last_of("\\/");
    if (cut == std::string::npos)
        return ".";
    std::string folder = file.substr(0, cut);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return folder.empty() ? file.substr(0, 1) : folder;
}

bool ends_with_exe(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".exe";
}

// The text of a small UTF-8 file: byte order mark skipped, trimmed. Nothing
// when the bytes are not UTF-8.
std::optional<std::string> decode_text(std::string_view body)
{
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    if (!is_valid_utf8(body))
        return std::nullopt;
    return std::string(trim_text(body));
}

// One word of ASCII letters, digits and . - + _. A captive portal's login page
// or an error document answered with 200 is no version and must never reach
// the footer as an update.
bool looks_like_version(std::string_view text)
{
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
               c == '+' || c == '_';
    });
}

// Why a signed channel refuses the download, or nothing when it passes.
std::optional<std::string> signature_refusal(const UpdateEnvironment& env, const UpdateUrls& urls,
                                             const std::string& version, const std::string& hash,
                                             const Checksum& checksum)
{
    if (env.public_key.empty())
        return std::nullopt;
    switch (verify_ed25519(env.public_key, update_statement(urls.channel, version, hash), checksum.signature)) {
    case SignatureCheck::valid: return std::nullopt;
    case SignatureCheck::invalid: return std::string(kBadSignature);
    case SignatureCheck::bad_key:
        return std::string("The configured update key is not a Base64 Ed25519 public key; the update was discarded.");
    case SignatureCheck::unavailable:
        return std::string("This build cannot check update signatures; the update was discarded.");
    }
    return std::string(kBadSignature);
}

HttpResponse get(const std::string& url, std::chrono::seconds connect, std::chrono::seconds read,
                 std::uint64_t max_body_bytes)
{
    HttpRequest req;
    req.url = url;
    req.connect_timeout = connect;
    req.read_timeout = read;
    req.follow_redirects = true;
    req.max_body_bytes = max_body_bytes;
    HttpClient* client = http_client();
    if (!client) {
        HttpResponse none;
        none.error = "no HTTP client";
        return none;
    }
    return client->perform(req);
}

// The failure text of a request that must end below 400.
std::optional<std::string> request_error(const HttpResponse& resp)
{
    if (!resp.completed)
        return resp.error;
    if (resp.status >= 400)
        return resp.status_error();
    return std::nullopt;
}

}  // namespace

std::optional<Checksum> parse_checksum(const std::string& text)
{
    Checksum c;
    const auto end = text.find_first_of(" \t\r\n\v\f");
    c.hash = text.substr(0, end);
    std::transform(c.hash.begin(), c.hash.end(), c.hash.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (c.hash.empty())
        return std::nullopt;
    const std::string prefix = SIGNATURE_PREFIX;
    for (std::size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', pos + 1)) {
        std::string_view line(text);
        line.remove_prefix(pos + 1);
        line = line.substr(0, line.find('\n'));
        line = trim_text(line);
        if (line.substr(0, prefix.size()) == prefix) {
            c.signature = std::string(line.substr(prefix.size()));
            break;
        }
    }
    return c;
}

UpdateUrls _update_urls(bool prerelease, const std::string& base_url)
{
    const std::string folder = base_url +
                               (prerelease ? "Portable_Programs/VoradoRiva/beta/" : "Portable_Programs/VoradoRiva/");
    return {prerelease ? "beta" : "stable", folder + "version.txt", folder + "VoradoRiva.exe",
            folder + "VoradoRiva.exe.sha256"};
}

UpdateUrls _update_urls() { return _update_urls(IS_PRERELEASE_BUILD(), settings().base_url); }

void set_packaged_program(bool packaged) { g_packaged = packaged; }

UpdateEnvironment current_update_environment()
{
    UpdateEnvironment env;
    env.running_version = VELMOR_TOOL_VERSION();
    env.prerelease = IS_PRERELEASE_BUILD();
    env.base_url = settings().base_url;
    env.public_key = settings().update_public_key;
    env.executable_path = platform::current_executable_path();
    env.packaged = g_packaged;
    env.update_dir = join_path(platform::temp_dir(), UPDATE_DIR_NAME);
    return env;
}

std::optional<std::string> check_for_updates() { return check_for_updates(current_update_environment()); }

std::optional<std::string> check_for_updates(const UpdateEnvironment& env)
{
    const UpdateUrls urls = _update_urls(env.prerelease, env.base_url);
    HttpResponse resp = get(urls.version, std::chrono::seconds(5), std::chrono::seconds(5), VERSION_FILE_MAX_BYTES);
    if (!resp.completed) {
        log_warning("Update check failed: " + resp.error);
        return std::nullopt;
    }
    if (resp.status != 200)
        return std::nullopt;
    auto published = decode_text(resp.body);
    if (!published) {
        log_warning("Update check failed: the published version is not UTF-8 text");
        return std::nullopt;
    }
    if (!looks_like_version(*published)) {
        log_warning("Update check failed: the version file holds no version");
        return std::nullopt;
    }
    if (*published == env.running_version)
        return std::nullopt;
    return published;
}

std::pair<bool, std::string> start_self_update(const std::string& offered_version)
{
    return start_self_update(offered_version, current_update_environment());
}

std::pair<bool, std::string> start_self_update(const std::string& offered_version, const UpdateEnvironment& env)
{
    if (!env.packaged || !ends_with_exe(env.executable_path)) {
        log_info("Development mode detected; self-update is disabled");
        return {false, kDevelopmentMode};
    }
    const UpdateUrls urls = _update_urls(env.prerelease, env.base_url);

    HttpResponse sums = get(urls.checksum, std::chrono::seconds(10), std::chrono::seconds(10), CHECKSUM_FILE_MAX_BYTES);
    if (auto error = request_error(sums))
        return {false, "Could not fetch update checksum: " + *error};
    auto sums_text = decode_text(sums.body);
    if (!sums_text)
        return {false, "Could not fetch update checksum: the checksum file is not UTF-8 text"};
    auto checksum = parse_checksum(*sums_text);
    if (!checksum)
        return {false, "Could not fetch update checksum: the checksum file is empty"};

    // Held in memory: nothing reaches the disk before it has been verified.
    HttpResponse exe = get(urls.executable, std::chrono::seconds(60), std::chrono::seconds(60), UPDATE_BUILD_MAX_BYTES);
    if (auto error = request_error(exe))
        return {false, "Download failed: " + *error};
    const std::string hash = platform::sha256_hex(exe.body);
    if (hash.empty() || hash != checksum->hash) {
        log_warning("Update discarded: SHA-256 " + hash + " of " + urls.executable + " does not match " +
                    checksum->hash);
        return {false, kIntegrityFailed};
    }
    if (auto refusal = signature_refusal(env, urls, offered_version, hash, *checksum)) {
        log_warning("Update discarded: " + *refusal);
        return {false, *refusal};
    }

    if (auto made = ensure_directory(env.update_dir); !made) {
        const std::string& why = made.error().message;
        return {false, why.empty() ? "cannot create the update folder " + env.update_dir : why};
    }
    const std::string new_exe = join_path(env.update_dir, NEW_EXE_NAME);
    if (auto done = platform::write_file_synced(new_exe, exe.body); !done)
        return {false, done.error().message};
    ReplaceJob job;
    job.script = join_path(env.update_dir, REPLACE_SCRIPT_NAME);
    job.old_exe = env.executable_path;
    job.new_exe = new_exe;
    job.result = join_path(env.update_dir, UPDATE_RESULT_NAME);
    job.pid = platform::current_process_id();
    if (auto done = platform::write_file_synced(job.script, to_crlf(build_replace_script())); !done)
        return {false, done.error().message};
    // The next start tells whether the swap took: what it expects, and no
    // outcome from an earlier attempt.
    remove_quietly(job.result);
    if (auto done = platform::write_file_synced(join_path(env.update_dir, UPDATE_PENDING_NAME), offered_version + "\n");
        !done)
        return {false, done.error().message};
    if (auto done = platform::start_detached(replace_script_launch(job)); !done)
        return {false, done.error().message};
    log_info("Update to " + offered_version + " downloaded; the replace script swaps " + env.executable_path +
             " once the application has ended and starts it again");
    return {true, "Update installed."};
}

std::string build_replace_script()
{
    // No delayed expansion: under it a "!" in a path is lost. Each %...% is
    // expanded once per line as it runs, so the counter needs no "!" either,
    // and values from the environment are never expanded a second time. The
    // tools are named by full path from the system folder, so nothing in the
    // current folder or on PATH stands in for them.
    return "@echo off\n"
           "setlocal EnableExtensions DisableDelayedExpansion\n"
           "rem Replaces the program's file once the program has ended and starts it again.\n"
           "rem Every value comes from the environment, so the paths arrive intact: OLD_EXE,\n"
           "rem OLD_DIR, OLD_PID, NEW_EXE, VR_RESULT (where the outcome goes) and VR_SELF.\n"
           "rem It may run elevated from a folder users can write: nothing is run from there.\n"
           "cd /d \"%SystemRoot%\\System32\"\n"
           "if /i not \"%CD%\"==\"%SystemRoot%\\System32\" exit /b 1\n"
           "rem The program's process first ends, however long the technician keeps it open.\n"
           ":wait_exit\n"
           "\"%SystemRoot%\\System32\\tasklist.exe\" /FI \"PID eq %OLD_PID%\" /FO CSV /NH 2>nul | "
           "\"%SystemRoot%\\System32\\find.exe\" \",\"\"%OLD_PID%\"\",\" >nul\n"
           "if errorlevel 1 goto ended\n"
           "\"%SystemRoot%\\System32\\PING.EXE\" -n 2 127.0.0.1 >nul\n"
           "goto wait_exit\n"
           ":ended\n"
           "rem A scanner may hold a file for a moment: each move is retried and verified.\n"
           "set attempts=0\n"
           ":move_aside\n"
           "move /y \"%OLD_EXE%\" \"%OLD_EXE%.old\" >nul 2>nul\n"
           "if not exist \"%OLD_EXE%\" if exist \"%OLD_EXE%.old\" goto aside\n"
           "set /a attempts+=1\n"
           "if %attempts% geq 10 goto locked\n"
           "\"%SystemRoot%\\System32\\PING.EXE\" -n 2 127.0.0.1 >nul\n"
           "goto move_aside\n"
           ":aside\n"
           "set attempts=0\n"
           ":move_new\n"
           "move /y \"%NEW_EXE%\" \"%OLD_EXE%\" >nul 2>nul\n"
           "if exist \"%OLD_EXE%\" goto moved\n"
           "set /a attempts+=1\n"
           "if %attempts% geq 10 goto put_back\n"
           "\"%SystemRoot%\\System32\\PING.EXE\" -n 2 127.0.0.1 >nul\n"
           "goto move_new\n"
           ":put_back\n"
           "set attempts=0\n"
           ":put_back_retry\n"
           "move /y \"%OLD_EXE%.old\" \"%OLD_EXE%\" >nul 2>nul\n"
           "if exist \"%OLD_EXE%\" goto restored\n"
           "set /a attempts+=1\n"
           "if %attempts% geq 10 goto lost\n"
           "\"%SystemRoot%\\System32\\PING.EXE\" -n 2 127.0.0.1 >nul\n"
           "goto put_back_retry\n"
           ":lost\n"
           "rem Neither build is in place: the files and this script stay for the technician.\n"
           ">\"%VR_RESULT%\" echo restore\n"
           "exit /b 1\n"
           ":restored\n"
           ">\"%VR_RESULT%\" echo move\n"
           "goto start_old\n"
           ":locked\n"
           ">\"%VR_RESULT%\" echo locked\n"
           ":start_old\n"
           "start \"\" /d \"%OLD_DIR%\" \"%OLD_EXE%\"\n"
           "del \"%VR_SELF%\" & exit /b 1\n"
           ":moved\n"
           "del \"%OLD_EXE%.old\" 2>nul\n"
           ">\"%VR_RESULT%\" echo done\n"
           "start \"\" /d \"%OLD_DIR%\" \"%OLD_EXE%\"\n"
           "del \"%VR_SELF%\" & exit /b 0\n";
}

platform::ProcessOptions replace_script_launch(const ReplaceJob& job)
{
    platform::ProcessOptions options;
    options.program = platform::system_tool("cmd.exe");
    options.working_dir = platform::child_working_dir();
    // /d skips AutoRun commands, /v:off rules out delayed expansion even where
    // the registry turns it on, and /s /c strips only the outer quotes of the
    // line, which names the script through the environment as well.
    options.args = {"/d", "/v:off", "/s", "/c", "\"\"%VR_SELF%\"\""};
    options.raw_command_line = true;
    options.console = platform::ConsoleMode::NoWindow;
    options.stdout_mode = platform::StreamMode::Null;
    options.stderr_mode = platform::StreamMode::Null;
    options.environment = {
        {"OLD_EXE", job.old_exe}, {"OLD_DIR", folder_of(job.old_exe)}, {"OLD_PID", std::to_string(job.pid)},
        {"NEW_EXE", job.new_exe}, {"VR_RESULT", job.result},           {"VR_SELF", job.script}};
    return options;
}

std::optional<UpdateOutcome> take_update_outcome() { return take_update_outcome(current_update_environment()); }

std::optional<UpdateOutcome> take_update_outcome(const UpdateEnvironment& env)
{
    const std::string pending_path = join_path(env.update_dir, UPDATE_PENDING_NAME);
    const std::string result_path = join_path(env.update_dir, UPDATE_RESULT_NAME);
    const auto pending = read_file(pending_path);
    if (!pending)
        return std::nullopt;
    const auto result = read_file(result_path);
    // Both files lie in the user's temporary folder: only known words count.
    const std::string version = decode_text(*pending).value_or("");
    const std::string code = result ? decode_text(*result).value_or("") : "";
    remove_quietly(pending_path);
    remove_quietly(result_path);

    UpdateOutcome outcome;
    if (code == "done" && looks_like_version(version) && version == env.running_version) {
        outcome.installed = true;
        outcome.message = "Updated to v" + version;
        log_info(outcome.message);
        return outcome;
    }
    std::string reason;
    if (code == "locked")
        reason = "the program's file stayed in use; the previous version was kept.";
    else if (code == "move")
        reason = "the new version could not be moved into place; the previous version was kept.";
    else if (code == "restore")
        reason = "the new version could not be moved into place, and the previous version waits as " +
                 env.executable_path + ".old";
    else if (code == "done")
        reason = "this program is v" + env.running_version + ", not the version that was installed.";
    else
        reason = "the replace script did not finish.";
    outcome.message = "The update could not be installed: " + reason;
    log_warning(outcome.message);
    return outcome;
}

}  // namespace voradoriva::core
