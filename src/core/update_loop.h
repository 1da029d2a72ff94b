#pragma once

#include "platform/seam.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace voradoriva::core {

// The scheduled task that runs the loop script at every logon.
inline constexpr const char* TASK_NAME = "VoradoRivaUpdateLoop";

// Where the set-up reads and writes. The loop folder is the machine data
// folder, which standard users may be able to write; what the elevated loop
// reads or runs besides its own script lives in the protected subfolder.
struct UpdateLoopPaths {
    std::string prepare_script;  // data files
    std::string loop_script;
    std::string stop_script;
    std::string loop_dir;        // %PROGRAMDATA%\VoradoRiva
    std::string installed_loop;  // loop_dir\runUpdates.bat
    std::string stop_flag;       // loop_dir\stop.flag
    std::string private_dir;     // loop_dir\UpdateLoop: counter, logs, program copy
    std::string program_dir;     // private_dir\App: a copy of the program's whole folder
    std::string program_copy;    // program_dir\VoradoRiva.exe, restarted when the loop ends
    std::string installed_stop;  // <desktop>\stopUpdateLoop.bat
};

UpdateLoopPaths update_loop_paths(const std::string& desktop_dir);

// The user's desktop as PowerShell reports it; the "Desktop" folder in the
// home folder when the query fails.
std::string find_desktop_folder();

// Runs the preparation script in a console window of its own and waits for
// it. Its exit code is logged (not 0: as an error) and returned as whether it
// succeeded; a failure to start the command interpreter throws
// std::runtime_error.
bool run_preparation();

// The stages of the set-up, in the order they run.
enum class UpdateLoopStep {
    loop_script,     // the loop and stop scripts and the program copy
    preparation,     // the preparation script
    modules,         // NuGet and PSWindowsUpdate
    scheduled_task,  // registered, and allowed on battery power
    start,           // the loop started in its own window
};
inline constexpr std::size_t UPDATE_LOOP_STEP_COUNT = 5;

enum class StepOutcome { running, done, failed };

// Hears of each stage as it starts and as it ends, on the set-up's thread. A
// stage can fail without ending the set-up: the preparation and the modules
// are reported failed when they exit with a code other than 0, and the
// set-up goes on.
using UpdateLoopReport = std::function<void(UpdateLoopStep, StepOutcome)>;

// Installs the scripts, runs the preparation, installs the PowerShell
// prerequisites, registers the task and starts the loop. (true, "Success"),
// (false, "Source BAT not found") or (false, what stopped it). Blocks for
// minutes: call it off the UI thread.
std::pair<bool, std::string> run_update_loop_setup(const UpdateLoopReport& report = {});

// The program whose folder is copied into the protected subfolder (empty:
// the running executable). Tests give a small file instead.
platform::Seam<std::string>& update_loop_program_seam();

}  // namespace voradoriva::core
