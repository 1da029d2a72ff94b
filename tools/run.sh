#!/usr/bin/env bash
# Runs VoradoRiva against a private instance of the company server kit on 127.0.0.1.
#   tools/run.sh              the kit lets loopback in without a code: straight to the main layout
#   tools/run.sh --otp        loopback is outside the kit's allow-list: the one-time-password dialog
#   tools/run.sh --seconds N  ends the program after N seconds (otherwise it runs until it is closed)
#   tools/run.sh --demo       a sample notebook: the test helper stands in for winget, cmd.exe,
#                             PowerShell, djoin, netsh, schtasks and shutdown, so the Dashboard
#                             is full and a deployment runs without touching this machine
# Each run gets a state folder of its own (data folder, temporary files, screenshots) unless
# VR_STATE_DIR names one. VR_JOBS sets the build's parallel jobs (default 2).
# Without a display the program runs on a virtual one (Xvfb) and a screenshot is saved.
# On exit the kit instance started here, and only that one, is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

otp=0 seconds="" demo=0
while (($#)); do
  case $1 in
    --otp) otp=1; shift ;;
    --demo) demo=1; shift ;;
    --seconds)
      [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "run.sh: --seconds needs a whole number" >&2; exit 2; }
      seconds=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

"$root/tools/install-deps.sh"
source "$root/tools/common-env.sh"

jobs=${VR_JOBS:-2}
echo "== building the dev preset"
cmake --preset dev >/dev/null
targets=(VoradoRiva)
((demo)) && targets+=(vr_testhelper)
nice cmake --build --preset dev -j"$jobs" --target "${targets[@]}"
app=$root/build/dev/src/app/VoradoRiva

# What the program gets besides the kit's settings: its temporary folder (downloads,
# updates) inside the state folder and, for the demo, the sample notebook.
app_env=(TMPDIR="$VR_STATE_DIR/Temp")
mkdir -p "$VR_STATE_DIR/Temp"
if ((demo)); then
  source "$root/tools/demo-env.sh"
  vr_demo_machine "$VR_STATE_DIR/demo" "$root/build/dev/tests/support/vr_testhelper"
  app_env+=("${vr_demo_env[@]}")
fi

kit_dir="" app_pid="" xvfb_pid=""
cleanup() {
  trap - EXIT INT TERM
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [[ -n $kit_dir ]]; then
    "$root/server/stop-kit.sh" "$kit_dir" || true
    rm -rf -- "$kit_dir"
  fi
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

[[ -x $root/server/start-kit.sh ]] || { echo "run.sh: server/start-kit.sh is missing" >&2; exit 1; }
kit_args=()
((otp)) && kit_args=(--allow 203.0.113.0/24)
echo "== starting the server kit"
kit_dir=$("$root/server/start-kit.sh" "${kit_args[@]}")
export VORADORIVA_SETTINGS=$kit_dir/settings.toml

echo
if ((otp)); then
  echo "The kit asks for a one-time password. Get the current one with:"
else
  echo "The kit lets this machine in without a code (run with --otp for the password dialog)."
  echo "A one-time password, should one be asked for:"
fi
echo "    php $root/server/totp.php $kit_dir"
echo "Data folder: $PROGRAMDATA/VoradoRiva (log: logs/app.log)"
if ((demo)); then
  echo "Demo notebook NB-4711 of customer 00042; what the Windows tools were asked is in"
  echo "    $VR_STATE_DIR/demo/calls/ (Discord's install fails on purpose)"
fi
echo

headless=0
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  headless=1
  vr_start_xvfb 1400x800x24 || exit 1
  export QT_QPA_PLATFORM=xcb
  echo "No display: running on the virtual display $DISPLAY."
fi

# A development run reads its data files from the working directory.
(cd "$root/data" && exec env "${app_env[@]}" "$app") &
app_pid=$!
echo "VoradoRiva is running (pid $app_pid); close its window or press Escape to end it."

if ((headless)); then
  shots=${VR_STATE_DIR}/screenshots
  mkdir -p "$shots"
  shot=$shots/run-$(date +%Y%m%d-%H%M%S).png
  sleep 6
  if kill -0 "$app_pid" 2>/dev/null && import -display "$DISPLAY" -window root "$shot" 2>/dev/null; then
    echo "Screenshot of the virtual display: $shot"
  else
    echo "run.sh: no screenshot (the program is no longer running)" >&2
  fi
  [[ -n $seconds ]] || echo "Press Ctrl+C to end the run."
fi

if [[ -n $seconds ]]; then
  for _ in $(seq 1 "$seconds"); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "== $seconds seconds are up; ending VoradoRiva"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  fi
fi
status=0
if [[ -n $app_pid ]]; then
  wait "$app_pid" || status=$?
fi
app_pid=""
echo "== VoradoRiva ended (exit code $status); stopping the server kit"
exit "$status"
