#!/usr/bin/env bash
# Crash soak: kills VoradoRiva with SIGKILL at random points of ten-task
# deployment runs (the test helper as winget, cmd.exe and powershell.exe),
# restarts it each time and checks the resume offer and every file.
# Usage (as root, for the server kit): bench/soak/run.sh [kills [seed]]
# Builds the harness in the dev build (VORADORIVA_BUILD_SOAK=ON) first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VR_SOAK_BUILD_DIR:-$root/build/dev}
cd "$root"
source tools/common-env.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset dev -DVORADORIVA_BUILD_SOAK=ON >/dev/null
else
  cmake -S "$root" -B "$build" -DVORADORIVA_BUILD_SOAK=ON >/dev/null
fi
cmake --build "$build" --target bench_crash_soak vr_testhelper
run_dir=$(server/start-kit.sh)
trap 'server/stop-kit.sh "$run_dir"; rm -rf "$run_dir"' EXIT
export VORADORIVA_SETTINGS=$run_dir/settings.toml QT_QPA_PLATFORM=offscreen
"$build/bench/soak/bench_crash_soak" "${1:-20}" ${2:+"$2"}
