#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`) and runs each for a while.
#   tools/fuzz.sh                 every target for 10 s (the test command's short run)
#   tools/fuzz.sh --seconds 600   every target for 10 minutes
#   tools/fuzz.sh --seconds 600 fuzz_listing
# New inputs go to a scratch corpus under build/fuzz/corpus; the seeds in
# fuzz/corpus, and the test fixtures named below, are only read. A crash leaves its input in build/fuzz/crashes
# and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=10
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${VR_JOBS:-2}" >/dev/null

if ((${#targets[@]} == 0)); then
  for source in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# Test fixtures that are good seeds as they are: read from where the tests keep
# them instead of a copy in fuzz/corpus.
declare -A fixture_seeds=([fuzz_listing]=tests/fixtures/listing)

out="$root/build/fuzz"
mkdir -p "$out/crashes"
status=0
for target in "${targets[@]}"; do
  scratch="$out/corpus/$target"
  mkdir -p "$scratch"
  log="$out/$target.log"
  seeds=()
  [[ -d $root/fuzz/corpus/$target ]] && seeds+=("$root/fuzz/corpus/$target")
  [[ -n ${fixture_seeds[$target]:-} ]] && seeds+=("$root/${fixture_seeds[$target]}")
  if ASAN_OPTIONS=detect_leaks=1 "$out/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/crashes/$target-" -print_final_stats=1 \
      "$scratch" "${seeds[@]}" >"$log" 2>&1; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    rate=$(grep -m1 'stat::average_exec_per_sec' "$log" | awk '{print $2}')
    echo "fuzz: $target ok ($runs runs, $rate/s in ${seconds}s)"
  else
    echo "fuzz: $target FAILED (see $log and $out/crashes)"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
