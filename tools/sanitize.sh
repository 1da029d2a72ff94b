#!/usr/bin/env bash
# Runs the suites under the sanitizers:
#   asan  the whole Linux suite (core, platform, net, ui, integration) with ASan + UBSan
#   tsan  the Qt-free threaded parts (runner, alert sink, probes, gate, media) with TSan;
#         Debian's Qt is not instrumented, so the UI suites stay out of this run
#   tools/sanitize.sh [asan|tsan]...   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/tools/install-deps.sh"
source "$root/tools/common-env.sh"
jobs=${VR_JOBS:-2}

kinds=("$@")
((${#kinds[@]})) || kinds=(asan tsan)

# Reports end the test; leaks are real faults here, not noise.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}
# OpenCV's still-camera backend (libgphoto2) leaks the USB device list it
# probes when the camera check opens "any" camera; webcams come through V4L2.
# Its frames sit in a plugin libgphoto2 unloads, so no suppression can name it.
export OPENCV_VIDEOIO_PRIORITY_GPHOTO2=0

status=0
for kind in "${kinds[@]}"; do
  echo "== $kind build"
  cmake --preset "$kind" >/dev/null
  cmake --build --preset "$kind" -j"$jobs"
  echo "== $kind tests"
  ctest --preset "$kind" || status=1
done
exit $status
