#!/usr/bin/env bash
# Listing reader benchmarks against a private server kit instance:
#  1. parse_listing of a 20,000-row page written by the kit's Apache, next to
#     Python's re.finditer with the same row pattern on the same page;
#  2. download_file of a 1 GiB file over loopback HTTPS next to curl writing the
#     same file to the same disk, runs interleaved, medians compared, with the
#     downloader's peak memory growth.
# Usage: bench/listing_bench.sh [BUILD_DIR]   (default build/bench; needs root for the kit)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
runs=${VR_BENCH_RUNS:-3}
parse_bench=$build/bench/listing_parse_bench
download_bench=$build/bench/listing_download_bench
for f in "$parse_bench" "$download_bench"; do
    [[ -x $f ]] || { echo "missing $f (cmake --preset bench && cmake --build build/bench --target listing_parse_bench listing_download_bench)" >&2; exit 2; }
done
source "$root/bench/kit_lib.sh"
kit_start
base=$kit_base ca=$kit_ca docroot=$kit_docroot work=$kit_work

echo "== parse_listing, 20,000-row page"
kit_fill_folder bench20k 20000
curl -s --cacert "$ca" -o "$work/page.html" "${base}bench20k/"
rows=$(grep -c '^<tr><td valign="top">' "$work/page.html")
echo "page: $(stat -c %s "$work/page.html") bytes, $rows table rows"

"$parse_bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
    --benchmark_format=json "$work/page.html" >"$work/parse.json" 2>/dev/null
python3 - "$work/page.html" "$work/parse.json" <<'PY'
import html, json, re, sys, time
ROW_RE = re.compile(r'<tr><td valign="top"><img src="/icons/[^"]+" alt="(\[[^\]]*\])"></td><td><a href="([^"]+)">'
                    r'([^<]+)</a></td><td[^>]*>([^<]*)</td><td[^>]*>([^<]*)</td>')
text = open(sys.argv[1], encoding="utf-8").read()
# The machine is shared: CPU time is compared with CPU time, wall time with wall time.
wall = cpu = float("inf")
for _ in range(10):
    w, c = time.perf_counter(), time.process_time()
    matches = list(ROW_RE.finditer(text))
    wall = min(wall, time.perf_counter() - w)
    cpu = min(cpu, time.process_time() - c)
py_wall, py_cpu = wall * 1000, cpu * 1000

report = json.load(open(sys.argv[2]))
def median(name):
    for b in report["benchmarks"]:
        if b.get("run_name") == name and b.get("aggregate_name") == "median":
            return b
parse_b, rows_b = median("parse_listing"), median("find_listing_rows")

# For scale: the same records built in Python (matching, references, trimming, sort).
HIDDEN = {"api", "version.txt", "voradoriva.exe.sha256"}
def parse(text):
    entries = []
    for m in ROW_RE.finditer(text):
        alt, href, name, date, size = m.groups()
        if alt == "[PARENTDIR]" or href.startswith(("?", "/")):
            continue
        is_dir = alt == "[DIR]"
        name = html.unescape(name).strip()
        if is_dir:
            name = name.rstrip("/")
        if name.lower() in HIDDEN:
            continue
        entries.append({"name": name, "href": html.unescape(href), "is_dir": is_dir,
                        "modified": date.strip(), "size": size.strip()})
    entries.sort(key=lambda e: (not e["is_dir"], e["name"].lower()))
    return entries
full_cpu = float("inf")
for _ in range(5):
    c = time.process_time()
    parse(text)
    full_cpu = min(full_cpu, time.process_time() - c)
full_cpu *= 1000
print(f"python re.finditer: {py_wall:.2f} ms wall, {py_cpu:.2f} ms CPU (best of 10, {len(matches)} matches)")
print(f"python full parse:  {full_cpu:.2f} ms CPU (best of 5; parse_listing is "
      f"{full_cpu / parse_b['cpu_time']:.1f}x faster)")
for label, b in (("parse_listing", parse_b), ("find_listing_rows", rows_b)):
    print(f"{label + ':':19} {b['real_time']:.2f} ms wall, {b['cpu_time']:.2f} ms CPU (median of 10)  "
          f"speed-up {py_wall / b['real_time']:.1f}x wall, {py_cpu / b['cpu_time']:.1f}x CPU")
ok = parse_b["real_time"] <= 20
print(f"parse_listing <= 20 ms: {'ok' if ok else 'MISSED'}; "
      f">= 10x python full parse (CPU): {'ok' if full_cpu / parse_b['cpu_time'] >= 10 else 'MISSED'}")
PY

echo "== download_file, 1 GiB over loopback HTTPS"
head -c 1G /dev/urandom >"$docroot/big.bin"
chmod a+r "$docroot/big.bin"
url="${base}big.bin"
dest=$work/out.bin
curl_times=() our_times=() growth=()
for i in $(seq 1 "$runs"); do
    rm -f "$dest"
    t0=$(date +%s.%N)
    curl -s --fail --cacert "$ca" -o "$dest" "$url"
    t1=$(date +%s.%N)
    curl_times+=("$(echo "$t1 - $t0" | bc -l)")
    rm -f "$dest"
    out=$("$download_bench" "$url" "$dest" "$ca")
    our_times+=("$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["seconds"])' "$out")")
    growth+=("$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["growth_kb"])' "$out")")
    cmp -s "$dest" "$docroot/big.bin" || { echo "downloaded file differs" >&2; exit 1; }
done
python3 - "${curl_times[*]}" "${our_times[*]}" "${growth[*]}" <<'PY'
import statistics, sys
gib = 1 << 30
curl = [float(x) for x in sys.argv[1].split()]
ours = [float(x) for x in sys.argv[2].split()]
growth = [int(x) for x in sys.argv[3].split()]
c, o = statistics.median(curl), statistics.median(ours)
print("curl runs (s):          " + " ".join(f"{x:.2f}" for x in curl))
print("download_file runs (s): " + " ".join(f"{x:.2f}" for x in ours))
print(f"throughput: curl {gib / c / 2**20:.0f} MiB/s, download_file {gib / o / 2**20:.0f} MiB/s, "
      f"ratio {c / o * 100:.0f} %  target >= 90 %: {'ok' if c / o >= 0.9 else 'MISSED'}")
print(f"peak memory growth: {max(growth) / 1024:.1f} MB  target <= 16 MB: "
      f"{'ok' if max(growth) <= 16 * 1024 else 'MISSED'}")
PY
