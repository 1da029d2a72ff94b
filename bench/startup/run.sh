#!/usr/bin/env bash
# Start-up to the first painted screen, whole process, VoradoRiva against a bare
# Qt hello world; offscreen platform; peak memory from /usr/bin/time.
# Usage: bench/startup/run.sh [build-dir]   (the bench preset)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
app=$build/src/app/VoradoRiva
hello=$build/bench/startup/bench_hello_qt
export QT_QPA_PLATFORM=offscreen VORADORIVA_QUIT_AFTER_FIRST_PAINT=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PROGRAMDATA=$work/ProgramData
# No server answers: the start-up check must not delay the first paint.
printf 'base_url = "https://127.0.0.1:9/"\n' > "$work/settings.toml"
export VORADORIVA_SETTINGS=$work/settings.toml
cd "$root/data"
hyperfine -N --warmup 3 --runs 30 --export-json "$work/h.json" "$hello" "$app" >&2
python3 - "$work/h.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
hello, app = (x["median"] for x in r)
print(f"median start-up: hello {hello*1000:.1f} ms, VoradoRiva {app*1000:.1f} ms, ratio {app/hello:.2f} (goal <= 1.5)")
PY
for exe in "$hello" "$app"; do
  rss=$(/usr/bin/time -f '%M' "$exe" 2>&1 >/dev/null | tail -1)
  echo "peak RSS $(basename "$exe"): $((rss / 1024)) MB (goal for VoradoRiva <= 60 MB)"
done
