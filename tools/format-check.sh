#!/usr/bin/env bash
# Reports every tracked C++ file whose layout differs from .clang-format and
# exits 1 if there is one. Generated tables (*.inc) are left as generated.
# Usage: tools/format-check.sh [-v]   (-v prints clang-format's findings)
# To fix a file: clang-format -i <file>
set -uo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "format-check: $clang_format not found" >&2
  exit 2
fi
verbose=0
[[ ${1:-} == -v ]] && verbose=1

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp')
# clang-format --dry-run names each drifting file in "<file>:<line>:<col>: warning:"
# lines; each batch reduces its own output to names so parallel batches never mix.
drift=$(printf '%s\0' "${files[@]}" |
  xargs -0 -P 2 -n 50 sh -c '"$0" --dry-run "$@" 2>&1 | sed -nE "s/^(.+):[0-9]+:[0-9]+: (warning|error):.*/\1/p" | sort -u' \
    "$clang_format" | sort -u)
if [[ -z $drift ]]; then
  echo "format-check: ${#files[@]} files match .clang-format"
  exit 0
fi
if [[ $verbose == 1 ]]; then
  while read -r f; do "$clang_format" --dry-run "$f" 2>&1; done <<<"$drift"
fi
printf '%s\n' "$drift"
echo "format-check: $(wc -l <<<"$drift") of ${#files[@]} files differ from .clang-format" >&2
exit 1
