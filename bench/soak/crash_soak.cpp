// Crash soak of the deployment: the application is started as the program
// starts (a child process of this harness, acting as the technician through
// the window's own input), runs a ten-task deployment with the test helper as
// winget, cmd.exe and powershell.exe, and is killed with SIGKILL at a random
// point of the run. Every restart must offer the resume exactly when the state
// file left behind is unfinished with unfinished tasks, with that file's
// counts; after every kill every JSON file and log of the data folder must
// still be whole.
//
// Usage: VORADORIVA_SETTINGS=<kit settings> bench_crash_soak [kills] [seed]
// (bench/soak/run.sh starts the server kit and builds this program).
#include "app_harness.h"
#include "core/deployment_state.h"
#include "support_env.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <thread>

using namespace voradoriva;
using namespace voradoriva::test::harness;
using ui::shell::MainWindow;

namespace {

const char* const kModeVariable = "VR_CRASH_SOAK_CHILD";
// Stand-in delays per tool (ms) and the time one task takes with them, roughly.
constexpr int kWingetMs = 600, kCmdMs = 300, kPowerShellMs = 450, kTaskMs = 750;

// --- the child ---------------------------------------------------------------------------------

// Light preset cut down to four tweaks, plus four programs outside any
// exclusive group: eight boxes, ten tasks with the two framing scripts.
void choose_ten_tasks(MainWindow& window, ui::pages::deployment::DeploymentSelection& selection)
{
    QTest::keyClick(window.windowHandle(), Qt::Key_F2);
    std::vector<std::string> tweaks = selection.checkedIds();
    for (std::size_t i = 4; i < tweaks.size(); ++i)
        QTest::mouseClick(selection.checkBox(tweaks[i]), Qt::LeftButton);
    for (const char* id : {"Mozilla.Firefox", "VideoLAN.VLC", "PuTTY.PuTTY", "Discord.Discord"})
        QTest::mouseClick(selection.checkBox(id), Qt::LeftButton);
    if (selection.checkedIds().size() != 8)
        fail("the selection has " + std::to_string(selection.checkedIds().size()) + " entries, not 8");
}

// Opens the page, reports whether the resume was offered (and answers it),
// starts the run and, if not killed first, answers the end dialog.
void act(MainWindow& window)
{
    auto& page = open_deployment_page(window);
    nlohmann::json event = {{"event", "page"}};
    if (auto* question = open_dialog(window)) {
        event["title"] = question->title().toStdString();
        event["text"] = question->text().toStdString();
        answer(*question, "Resume");
    }
    event["rechecked"] = page.selection()->checkedIds().size();
    report(event);
    // Only framing scripts left over: nothing to re-check, so a fresh run.
    if (page.selection()->checkedIds().empty())
        choose_ten_tasks(window, *page.selection());
    const std::size_t tasks = page.selection()->checkedIds().size() + 2;
    start_deployment(window);
    report({{"event", "started"}, {"tasks", tasks}});
    wait_until([&] { return open_dialog(window) != nullptr; }, "the end of the run", 10 * kWait);
    answer(*open_dialog(window), "No, I'll do it later");
    report({{"event", "answered"}});
}

// --- the parent --------------------------------------------------------------------------------

struct Expectation {
    bool offer = false;
    std::string text;
};

// What the next start must ask, from the state file as it lies on disk.
Expectation expected_question()
{
    auto state = core::load_state();
    if (!state || state->finished)
        return {};
    const std::size_t total = state->tasks.size();
    const auto open = static_cast<std::size_t>(std::count_if(
        state->tasks.begin(), state->tasks.end(), [](const auto& task) { return task.status != "success"; }));
    if (open == 0)
        return {};
    return {true, "A previous deployment was interrupted (" + std::to_string(total - open) + "/" +
                      std::to_string(total) + " tasks completed).\nResume the remaining " + std::to_string(open) +
                      " task(s)?"};
}

std::string read_all(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Why the file is torn, or nothing. JSON files must parse and keep their
// shape; a log must end with a whole line and hold no NUL bytes.
std::optional<std::string> torn(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    const std::string bytes = read_all(file);
    if (file.extension() == ".json") {
        const auto json = nlohmann::json::parse(bytes, nullptr, false);
        if (json.is_discarded())
            return "not valid JSON";
        if (name == "deployment_state.json" && !core::load_state())
            return "not a deployment state";
        if (name == "installed_programs.json" &&
            !(json.is_array() && std::all_of(json.begin(), json.end(), [](const auto& v) { return v.is_string(); })))
            return "not an array of strings";
        if (name == "velmor_config.json" && !json.is_object())
            return "not an object";
        return std::nullopt;
    }
    if (name.find(".log") != std::string::npos) {
        if (bytes.find('\0') != std::string::npos)
            return "holds NUL bytes";
        if (!bytes.empty() && bytes.back() != '\n')
            return "ends in a partial line";
    }
    return std::nullopt;
}

struct Figures {
    int runs = 0, kills = 0, offered = 0, expected = 0, mismatches = 0, torn = 0, errors = 0;
    std::set<std::string> strays;  // temporaries of interrupted replacements
};

void check_files(const std::filesystem::path& data_dir, Figures& figures)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(data_dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const std::string name = it->path().filename().string();
        if (name.find(".json.tmp") != std::string::npos) {
            figures.strays.insert(it->path().string());
        } else if (auto why = torn(it->path())) {
            ++figures.torn;
            std::fprintf(stderr, "TORN %s: %s\n", it->path().string().c_str(), why->c_str());
        }
    }
}

int soak(int kills, unsigned seed)
{
    test::TempDir dir;
    const auto bin = dir / "bin";
    auto slow = [](int ms) {
        // cmd.exe also answers the serial and model query of the session header.
        return std::vector<std::string>{"print", "SN-SOAK",          "print", "Model S",
                                        "sleep", std::to_string(ms), "exit",  "0"};
    };
    test::install_standin(bin, "winget", slow(kWingetMs));
    test::install_standin(bin, "cmd.exe", slow(kCmdMs));
    test::install_standin(bin, "powershell.exe", slow(kPowerShellMs));
    test::install_standin(bin, "taskkill", {"exit", "0"});
    test::install_standin(bin, "shutdown", {"exit", "0"});
    const QProcessEnvironment env = app_environment(dir, bin, "PC-SOAK");
    test::ScopedEnv programdata("PROGRAMDATA", (dir / "programdata").string());
    const std::filesystem::path data_dir = dir / "programdata" / "VoradoRiva";

    std::mt19937 random(seed);
    Figures figures;
    // One start more than kills: the last start only checks the question.
    for (int round = 0; round <= kills; ++round) {
        const Expectation expect = expected_question();
        AppProcess app(env, QString::fromLatin1(kModeVariable), QStringLiteral("run"), QStringLiteral(VR_DATA_DIR));
        ++figures.runs;
        const auto page = app.next("page", 3 * kWait);
        if (page["event"] != "page") {
            ++figures.errors;
            std::fprintf(stderr, "start %d: %s\n", round + 1, page.dump().c_str());
            continue;
        }
        const bool offered = page.contains("title");
        figures.offered += offered;
        figures.expected += expect.offer;
        if (offered != expect.offer ||
            (offered && (page["title"] != "Unfinished Deployment Found" || page["text"] != expect.text))) {
            ++figures.mismatches;
            std::fprintf(stderr, "start %d: expected %s, got %s\n", round + 1,
                         expect.offer ? expect.text.c_str() : "no question", page.dump().c_str());
        }
        if (round == kills)
            break;
        const auto started = app.next("started", 3 * kWait);
        if (started["event"] != "started") {
            ++figures.errors;
            std::fprintf(stderr, "start %d: %s\n", round + 1, started.dump().c_str());
            continue;
        }
        // A random point of the run, now and then just after its end.
        const int run_ms = started["tasks"].get<int>() * kTaskMs;
        const int kill_ms = std::uniform_int_distribution<int>(0, run_ms * 6 / 5)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(kill_ms));
        const bool was_running = app.running();
        app.kill();
        figures.kills += was_running;
        const auto state = core::load_state();
        std::printf("kill %d at %d ms of about %d: state %s\n", round + 1, kill_ms, run_ms,
                    !state            ? "absent"
                    : state->finished ? "finished"
                                      : "unfinished");
        std::fflush(stdout);
        check_files(data_dir, figures);
    }
    std::printf("crash soak (seed %u): runs %d, kills %d, resumes offered %d / expected %d, mismatches %d, "
                "torn files %d, stray temporaries %zu, harness errors %d\n",
                seed, figures.runs, figures.kills, figures.offered, figures.expected, figures.mismatches, figures.torn,
                figures.strays.size(), figures.errors);
    return figures.mismatches == 0 && figures.torn == 0 && figures.errors == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kModeVariable))
        return start_application(argc, argv, act);
    QCoreApplication app(argc, argv);  // the parent only starts and reads processes
    const int kills = argc > 1 ? std::atoi(argv[1]) : 20;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : std::random_device{}();
    if (qEnvironmentVariable("VORADORIVA_SETTINGS").isEmpty()) {
        std::fprintf(stderr, "VORADORIVA_SETTINGS must name the server kit's settings (bench/soak/run.sh)\n");
        return 2;
    }
    return soak(kills, seed);
}
