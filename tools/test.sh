#!/usr/bin/env bash
# Runs every test suite: the Linux build (core, platform, net, ui, integration)
# and the Windows build of core and platform under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

"$root/tools/install-deps.sh"
source "$root/tools/common-env.sh"

jobs=${VR_JOBS:-2}

echo "== Linux build (dev preset)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"

status=0
echo "== Include layering"
"$root/tools/check-layering.sh" || status=1
echo "== Layout (.clang-format)"
"$root/tools/format-check.sh" || status=1
echo "== clang-tidy (.clang-tidy)"
VR_JOBS="$jobs" "$root/tools/lint.sh" || status=1

echo "== Linux tests"
ctest --preset dev || status=1

if [[ "${VR_SKIP_FUZZ:-0}" != 1 ]]; then
  echo "== Fuzz targets, a short run each (tools/fuzz.sh --seconds 600 for the long one)"
  "$root/tools/fuzz.sh" --seconds "${VR_FUZZ_SECONDS:-10}" || status=1
fi

if [[ "${VR_SKIP_WINE:-0}" != 1 ]]; then
  echo "== Windows build (mingw-wine preset) and tests under Wine"
  "$root/tools/test-wine.sh" || status=1
fi

exit $status
