#pragma once

#include "platform/seam.h"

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
// it. Its exit code is logged (not 0: as an error); a failure to start the
// command interpreter throws std::runtime_error.
void run_preparation();

// Installs the scripts, runs the preparation, installs the PowerShell
// prerequisites, registers the task and starts the loop. (true, "Success"),
// (false, "Source BAT not found") or (false, what stopped it). Blocks for
// minutes: call it off the UI thread.
std::pair<bool, std::string> run_update_loop_setup();

// The program whose folder is copied into the protected subfolder (empty:
// the running executable). Tests give a small file instead.
platform::Seam<std::string>& update_loop_program_seam();

}  // namespace voradoriva::core
