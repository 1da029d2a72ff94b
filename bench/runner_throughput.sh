#!/usr/bin/env bash
# Throughput of the task runner against cat feeding a pipe into /dev/null, on
# the same 200 MB file, and the runner's peak memory growth.
#   bench/runner_throughput.sh [build/bench/bench/runner_throughput]
set -euo pipefail
runner=${1:-build/bench/bench/runner_throughput}
size_mb=${VR_BENCH_MB:-200}
rounds=${VR_BENCH_ROUNDS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/output.txt
# Text like a tool's log: lines of printable ASCII.
head -c $((size_mb * 1024 * 1024 * 3 / 4)) /dev/urandom | base64 -w 100 | head -c $((size_mb * 1024 * 1024)) > "$file" || true   # head ends base64 early
cat "$file" > /dev/null   # into the page cache

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }

base=()
run=()
peak=()
for ((i = 0; i < rounds; i++)); do
  t0=$(now); cat "$file" | cat > /dev/null; t1=$(now)
  base+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  line=$("$runner" "$file")
  run+=("$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$line")")
  peak+=("$(sed -E 's/.*peak_growth_kib=([0-9-]+).*/\1/' <<<"$line")")
done
b=$(printf '%s\n' "${base[@]}" | median)
r=$(printf '%s\n' "${run[@]}" | median)
p=$(printf '%s\n' "${peak[@]}" | sort -n | tail -1)
kept=$(sed -E 's/.*kept=([0-9]+).*/\1/' <<<"$line")
echo "last runner line: $line"
awk -v b="$b" -v r="$r" -v mb="$size_mb" -v p="$p" -v kept="$kept" 'BEGIN {
  printf "cat | cat > /dev/null: %.3f s (%.0f MB/s)\n", b, mb / b
  printf "task runner:           %.3f s (%.0f MB/s)\n", r, mb / r
  printf "runner / cat throughput: %.0f %% (target >= 80 %%)\n", 100 * b / r
  printf "peak memory growth: %d KiB, of which %d KiB are the kept output; the rest %d KiB (target <= 8192 KiB beyond the buffers)\n", p, kept / 1024, p - kept / 1024
}'
