#!/usr/bin/env bash
# Builds the screenshot tool (dev preset) and writes the screenshots of every
# screen to docs/screenshots, or to the folder given as the first argument.
# Runs on Qt's offscreen platform: no display needed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-$root/docs/screenshots}")

source "$root/tools/common-env.sh"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"${VR_JOBS:-2}" --target vr_screenshots

export QT_QPA_PLATFORM=offscreen VR_SHOTS_DIR="$out"
"$root/build/dev/tools/screenshots/vr_screenshots" -silent
