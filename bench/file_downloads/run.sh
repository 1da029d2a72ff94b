#!/usr/bin/env bash
# The file downloads page at scale, against a private server kit instance:
# for folders of 200, 2,000 and 20,000 entries, the click on the folder to the
# first screen of rows painted (fetch, parse, model, first paint), one search
# keystroke's filtering over the folder, and the peak memory growth. Each size
# runs in a fresh process, VR_BENCH_RUNS times (default 3); medians are shown.
# Usage: bench/file_downloads/run.sh [BUILD_DIR]   (default build/bench; needs root for the kit)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
runs=${VR_BENCH_RUNS:-3}
bench=$build/bench/file_downloads/file_downloads_bench
[[ -x $bench ]] || { echo "missing $bench (cmake --preset bench && cmake --build build/bench --target file_downloads_bench)" >&2; exit 2; }
source "$root/bench/kit_lib.sh"
kit_start
base=$kit_base ca=$kit_ca work=$kit_work

sizes=(200 2000 20000)
for size in "${sizes[@]}"; do
    kit_fill_folder "bench$size" "$size"
done

for size in "${sizes[@]}"; do
    for _ in $(seq 1 "$runs"); do
        "$bench" "$base" "$ca" "bench$size" "$size" >>"$work/results.jsonl" || true
    done
done

python3 - "$work/results.jsonl" <<'PY'
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
keys = ["fetch_ms", "parse_ms", "model_ms", "first_paint_ms", "after_arrival_ms", "total_ms", "filter_ms",
        "filter_paint_ms", "rss_growth_mb"]
print("| entries | " + " | ".join(keys) + " |")
print("|---" * (len(keys) + 1) + "|")
goals = {}
for folder in dict.fromkeys(r["folder"] for r in rows):
    runs = [r for r in rows if r["folder"] == folder]
    shown = all(r["shown"] for r in runs)
    med = {k: statistics.median(r[k] for r in runs) for k in keys}
    label = f"{runs[0]['entries']}" + ("" if shown else " (not shown in time)")
    print(f"| {label} | " + " | ".join(f"{med[k]:.1f}" for k in keys) + " |")
    if folder == "bench20000":
        goals = med if shown else {}
if goals:
    def verdict(ok): return "ok" if ok else "MISSED"
    print(f"20,000 entries: after arrival {goals['after_arrival_ms']:.0f} ms (goal <= 500): "
          f"{verdict(goals['after_arrival_ms'] <= 500)}; filtering {goals['filter_ms']:.1f} ms (goal <= 30): "
          f"{verdict(goals['filter_ms'] <= 30)}; RSS growth {goals['rss_growth_mb']:.1f} MB (goal <= 50): "
          f"{verdict(goals['rss_growth_mb'] <= 50)}")
else:
    print("20,000 entries: not shown within the time limit")
PY
