#!/usr/bin/env bash
# Runs the screenshot tool into a fresh folder and checks that it makes every
# picture kept under docs/screenshots/<width>x<height>/, each a PNG of that
# size, and no picture that is not kept there (a new shot is committed with
# the screen it shows: tools/screenshots.sh).
#   check-shots.sh TOOL SOURCE_DIR
set -euo pipefail
tool=$1 src=$2
out=$(mktemp -d)
trap 'rm -rf -- "$out"' EXIT

if ! (cd "$src/data" && QT_QPA_PLATFORM=offscreen VR_SHOTS_DIR="$out" "$tool" -silent >"$out/log" 2>&1); then
  grep -v '^wrote ' "$out/log" >&2 || true
  echo "check-shots: the screenshot tool failed" >&2
  exit 1
fi

# Width and height from a PNG's header, or nothing when it is not one.
png_size() {
  [[ $(od -An -tx1 -N8 "$1" | tr -d ' \n') == 89504e470d0a1a0a ]] || return 0
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

problems=0
kept=0
for dir in "$src"/docs/screenshots/*x*/; do
  size=$(basename "$dir")
  for want in "$dir"*.png; do
    [[ -e $want ]] || continue
    kept=$((kept + 1))
    name=$size/$(basename "$want")
    got=$out/$name
    if [[ ! -s $got ]]; then
      echo "check-shots: $name was not made" >&2
      problems=$((problems + 1))
    elif [[ $(png_size "$got") != "$size" ]]; then
      echo "check-shots: $name is not a ${size} PNG (got '$(png_size "$got")')" >&2
      problems=$((problems + 1))
    fi
  done
done
while IFS= read -r made; do
  name=${made#"$out"/}
  if [[ ! -e $src/docs/screenshots/$name ]]; then
    echo "check-shots: $name is made but not kept in docs/screenshots (run tools/screenshots.sh)" >&2
    problems=$((problems + 1))
  fi
done < <(find "$out" -mindepth 2 -name '*.png' | sort)
if [[ $kept == 0 ]]; then
  echo "check-shots: no pictures kept under docs/screenshots/<width>x<height>/" >&2
  exit 1
fi
[[ $problems == 0 ]] || exit 1
echo "check-shots: all $kept pictures made at their sizes"
