#!/usr/bin/env bash
# Builds the screenshot tool (dev preset) and writes the screenshots of every
# screen at 1200x650 and 900x600 to docs/screenshots/<width>x<height>/, or
# below the folder given as the first argument. Those run on Qt's offscreen
# platform: no display needed. A shot that cannot be made ends this with an
# error that names it.
#
# dashboard.png is the Dashboard as the program shows it on Linux: the real
# start-up against a private server kit instance, on a virtual display, with the
# recording test helper standing in for the Windows tools (the sample notebook
# of tools/demo-env.sh, as tools/run.sh --demo shows it). It needs what the kit
# needs (root, Apache, PHP) plus Xvfb and ImageMagick's import; without them it
# is left as it is, with the reason.
#   tools/screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-$root/docs/screenshots}")

source "$root/tools/common-env.sh"
cmake --preset dev >/dev/null
nice cmake --build --preset dev -j"${VR_JOBS:-2}" --target vr_screenshots VoradoRiva vr_testhelper >/dev/null

# From data/, as the program runs: its icons and version record are found there.
(cd "$root/data" && QT_QPA_PLATFORM=offscreen VR_SHOTS_DIR="$out" \
  exec "$root/build/dev/tools/screenshots/vr_screenshots" -silent) ||
  { echo "screenshots: some shots could not be made (FAIL lines above)" >&2; exit 1; }

# --- dashboard.png -----------------------------------------------------------------------
missing=""
[[ $(id -u) == 0 ]] || missing="not root (the server kit starts Apache as root)"
for tool in apache2 php openssl Xvfb import; do
  [[ -n $missing ]] || command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || missing="$tool is not installed"
done
if [[ -n $missing ]]; then
  echo "screenshots: dashboard.png left as it is: $missing" >&2
  exit 0
fi

app=$root/build/dev/src/app/VoradoRiva
helper=$root/build/dev/tests/support/vr_testhelper
work=$(mktemp -d) kit_dir="" app_pid="" xvfb_pid=""
cleanup() {
  set +e
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [[ -n $kit_dir ]] && { "$root/server/stop-kit.sh" "$kit_dir" || true; rm -rf -- "$kit_dir"; }
  rm -rf -- "$work"
  return 0
}
trap cleanup EXIT

mkdir -p "$work/programdata"
mkdir -m 700 "$work/runtime" # its own single-instance lock, beside any running copy
source "$root/tools/demo-env.sh"
vr_demo_machine "$work/demo" "$helper"

kit_dir=$("$root/server/start-kit.sh")
vr_start_xvfb 1280x800x24

(cd "$root/data" && exec env QT_QPA_PLATFORM=xcb "${vr_demo_env[@]}" \
  PROGRAMDATA="$work/programdata" XDG_RUNTIME_DIR="$work/runtime" VORADORIVA_SETTINGS="$kit_dir/settings.toml" \
  "$app") &
app_pid=$!
sleep "${VR_SHOT_WAIT:-10}"
kill -0 "$app_pid" 2>/dev/null || { echo "screenshots: the program ended before the Dashboard was shot" >&2; exit 1; }
import -display "$DISPLAY" -window root -trim +repage "$out/dashboard.png"
echo "wrote $out/dashboard.png"
