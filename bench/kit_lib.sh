# Shared by the benchmarks that run against a private server kit instance.
# Source it from a script running with `set -euo pipefail`; needs root for the kit.
#   kit_start                    starts the kit; sets kit_base, kit_ca, kit_docroot and
#                                kit_work (a scratch folder); both go away on exit
#   kit_fill_folder NAME COUNT   a folder of COUNT entries under the docroot, the same
#                                names every time for the same COUNT
kit_src=${VR_KIT_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/server}
kit_run_dir=""
kit_work=""

kit_cleanup() {
    if [[ -n $kit_run_dir ]]; then
        "$kit_src/stop-kit.sh" "$kit_run_dir" >/dev/null 2>&1 && rm -rf -- "$kit_run_dir"
    fi
    [[ -n $kit_work ]] && rm -rf -- "$kit_work"
    return 0
}

kit_start() {
    [[ -x $kit_src/start-kit.sh ]] || { echo "server kit missing: $kit_src/start-kit.sh" >&2; exit 2; }
    kit_work=$(mktemp -d /tmp/vr-kit-bench.XXXXXX)
    trap kit_cleanup EXIT
    kit_run_dir=$("$kit_src/start-kit.sh" 2>/dev/null)
    local env=$kit_run_dir/kit.env
    kit_base=$(sed -n 's/^KIT_BASE_URL=//p' "$env")
    kit_ca=$(sed -n 's/^KIT_CA_FILE=//p' "$env")
    kit_docroot=$(sed -n 's/^KIT_DOCROOT=//p' "$env")
}

# Folders, one in twenty, and files of a few kilobytes; names with an ampersand
# and with letters beyond ASCII, as a company's driver folder has them.
kit_fill_folder() {
    python3 - "$kit_docroot/$1" "$2" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
rng = random.Random(count)
words = ["Setup", "Tool", "Driver", "Office", "Backup", "Scan & Fix", "Übersicht", "Netzwerk", "Client", "Agent"]
for i in range(count):
    name = f"{rng.choice(words)} {rng.choice(words)} {i:05d}"
    if i % 20 == 0:
        os.mkdir(os.path.join(folder, name))
    else:
        with open(os.path.join(folder, name + rng.choice([".exe", ".msi", ".zip", ".iso", ".txt", ".pdf"])), "wb") as f:
            f.write(b"x" * rng.randrange(0, 5000))
PY
    chmod -R a+rX "$kit_docroot/$1"
}
