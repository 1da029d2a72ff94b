#!/usr/bin/env bash
# clang-tidy with .clang-tidy over our sources, using the dev build's compile
# commands (configure it first: cmake --preset dev). The test command runs it
# over every file (about three minutes on two cores); a finding fails it. A
# finding that is wrong for a line is silenced there with NOLINT(check) and
# the reason beside it.
# Usage: tools/lint.sh [file...]   (default: every .cpp under src/)
set -uo pipefail
cd "$(dirname "$0")/.."

build=${VR_LINT_BUILD:-build/dev}
if [[ ! -f $build/compile_commands.json ]]; then
  echo "lint: $build/compile_commands.json missing; run: cmake --preset dev" >&2
  exit 2
fi
clang_tidy=${CLANG_TIDY:-clang-tidy}
command -v "$clang_tidy" >/dev/null || { echo "lint: $clang_tidy not found" >&2; exit 2; }

if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'src/*.cpp')
fi
# Only files the dev build compiles (the Windows layer is not among them).
mapfile -t files < <(python3 - "$build/compile_commands.json" "${files[@]}" <<'PY'
import json, os, sys
known = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
for f in sys.argv[2:]:
    if os.path.realpath(f) in known:
        print(f)
PY
)
[[ ${#files[@]} -gt 0 ]] || { echo "lint: no file of the dev build given" >&2; exit 2; }

# Generated moc and resource code is not ours; headers under src/ are checked.
printf '%s\0' "${files[@]}" |
  xargs -0 -P "${VR_JOBS:-2}" -n 4 "$clang_tidy" -p "$build" --quiet 2>/dev/null |
  tee "$build/lint.txt"
count=$(grep -cE '^[^ ].*: (warning|error):' "$build/lint.txt" || true)
echo "lint: ${#files[@]} files, $count findings (also in $build/lint.txt)" >&2
[[ $count == 0 ]]
