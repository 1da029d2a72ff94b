#!/usr/bin/env bash
# The packaged VoradoRiva.exe under Wine on a virtual display, against a
# private server kit instance: the data folder is unpacked and checked, the
# gate lets it in over HTTPS (Schannel, trusting the kit's CA), the main
# layout shows, and a deployment of two real tweak scripts (run by Wine's
# own cmd.exe) and one program runs to its end. The recording test helper
# stands in for winget, djoin, netsh, schtasks and shutdown. The program's
# test build plays the technician (VORADORIVA_TEST_DRIVER) and saves pictures
# of the window to SHOTS_DIR.
#
# It runs in a Wine prefix of its own, made with the virtual display: the
# tests' prefix has none (its desktop cannot show every window).
#
#   app_end_to_end.sh EXE HELPER SOURCE_DIR WINE SHOTS_DIR
# Exit 77: the kit or the virtual display cannot run here (skipped).
set -euo pipefail
exe=$(realpath "$1") helper=$(realpath "$2") src=$(realpath "$3") wine=$4 shots=$(realpath -m "$5")
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

skip() { echo "skipped: $*"; exit 77; }
[[ $(id -u) == 0 ]] || skip "the server kit starts Apache as root"
for tool in apache2 php openssl Xvfb; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || skip "$tool is not installed"
done

source "$src/tools/common-env.sh"
work=$(mktemp -d) kit_dir="" app_pid="" xvfb_pid=""
cleanup() {
  set +e
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [[ -n $kit_dir ]] && { "$src/server/stop-kit.sh" "$kit_dir" >/dev/null 2>&1; rm -rf -- "$kit_dir"; }
  [[ -d $work/prefix ]] && WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null
  rm -rf -- "$work"
  return 0
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
win() { echo "Z:$1" | tr / '\\'; }  # a Unix path as Wine sees it

# The stand-ins: copies of the helper, each with its list of actions.
mkdir -p "$work/bin" "$work/shots"
standin() {
  local tool=$1; shift
  cp "$helper" "$work/bin/$tool.exe"
  printf '%s\n' "$@" >"$work/bin/$tool.exe.standin"
}
for tool in winget djoin netsh schtasks shutdown; do
  standin "$tool" record "$(win "$work/$tool.calls")" exit 0
done

kit_dir=$("$src/server/start-kit.sh")
# The kit's settings with its CA where the Windows program finds it.
sed "s|^extra_ca_file = \"\(.*\)\"|extra_ca_file = \"Z:\1\"|" "$kit_dir/settings.toml" >"$work/settings.toml"

vr_start_xvfb 1280x800x24
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot -i >/dev/null 2>&1 </dev/null
programdata=$WINEPREFIX/drive_c/ProgramData
# Wine puts WINEPATH before the system's PATH. The test prefix gives every
# program the offscreen platform (for the UI tests); this one gets Windows'.
(cd "$work" && exec env WINEPATH="$(win "$work/bin")" VORADORIVA_SETTINGS="$(win "$work/settings.toml")" \
  VORADORIVA_TEST_DRIVER="$(win "$work/events.jsonl")" VORADORIVA_TEST_SHOTS="$(win "$work/shots")" \
  "$wine" "$(win "$exe")" -platform windows >"$work/app.out" 2>&1) &
app_pid=$!
for _ in $(seq 1 3000); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$app_pid" || status=$?
app_pid=""
events=$(cat "$work/events.jsonl" 2>/dev/null || true)
log=$(cat "$programdata/VoradoRiva/logs/app.log" 2>/dev/null || true)
echo "--- events"; echo "$events"
echo "--- app.log"; echo "$log"
((status == 0)) || fail "the program ended with $status: $(cat "$work/app.out")"

# The data folder: unpacked under C:\ProgramData (Wine runs it as an
# administrator) and equal to the program's own copy.
data=$(find "$programdata" -maxdepth 1 -type d -name 'VoradoRiva-*' | head -n1)
[[ -n $data ]] || fail "no unpacked data folder in $programdata"
cmp -s "$data/scripts/bat/enableEndTask.bat" "$src/data/scripts/bat/enableEndTask.bat" ||
  fail "the unpacked tweak differs from data/"
grep -q "Could not unpack" <<<"$log" && fail "the unpack reported an error"

grep -q "Access granted; starting the application" <<<"$log" || fail "the gate did not let the program in"
grep -q '"what":"the main layout"' <<<"$events" || fail "the main layout never showed"
grep -q '"programs":1,"tweaks":2' <<<"$events" || fail "the selection is not one program and two tweaks"
grep -q '"what":"the end of the run"' <<<"$events" || fail "the run did not reach its end"

# What the run did: the program through winget, the tweaks through cmd.exe.
grep -q "Microsoft.Edge" "$work/winget.calls" 2>/dev/null || fail "winget was not asked for Microsoft.Edge"
"$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced\TaskbarDeveloperSettings' \
  /v TaskbarEndTask 2>/dev/null | grep -q "0x1" || fail "the End Task tweak did not reach the registry"
steplog=$(find "$programdata/VoradoRiva/logs" -name 'deploy_*.log' | head -n1)
[[ -n $steplog ]] || fail "no step log"
grep -q "Finished: Enable End Task Feature - Status: success" "$steplog" &&
  grep -q "Finished: Microsoft Edge - Status: success" "$steplog" || fail "the step log lacks a step: $(cat "$steplog")"
[[ -s $programdata/VoradoRiva/deployment_state.json ]] || fail "no resume state"
grep -q "Microsoft.Edge" "$programdata/VoradoRiva/installed_programs.json" || fail "the program is not recorded"

mkdir -p "$shots"
cp "$work"/shots/*.png "$shots"/ 2>/dev/null || fail "no picture of the window"
echo "passed; pictures in $shots"
