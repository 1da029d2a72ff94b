#!/bin/bash
# A refused second copy shows its warning and ends at once with exit code 0,
# without waiting for the error alert that its own start-up raised (here the
# alert's machine query hangs). A copy restarted as administrator waits for
# the lock instead.
set -u
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/programdata"
printf '#!/bin/sh\nsleep 8\n' >"$work/bin/cmd.exe"
chmod +x "$work/bin/cmd.exe"
printf 'base_url = [\n' >"$work/broken.toml"   # a malformed file is logged as an error
export XDG_RUNTIME_DIR=$work PROGRAMDATA=$work/programdata QT_QPA_PLATFORM=offscreen
export VORADORIVA_SETTINGS=$work/broken.toml PATH=$work/bin:$PATH
unset POWER_AUTOMATE_UPLOAD_URL

# The first copy's lock.
exec 9>"$work/VoradoRivaSingleInstanceMutex-$(id -u).lock"
flock -n 9 || { echo "FAIL: cannot take the lock"; exit 1; }

start=$(date +%s%N)
"$app" 9>&- 2>"$work/stderr"
code=$?
ms=$((($(date +%s%N) - start) / 1000000))

fail=0
check() { # what, condition...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}
check "exit code 0 (got $code)" test "$code" = 0
check "the warning is shown" grep -q "VoradoRiva is already open." "$work/stderr"
check "ends at once (${ms} ms), not after the alert" test "$ms" -lt 5000
check "the start-up error reached the log" grep -q "malformed" "$PROGRAMDATA/VoradoRiva/logs/app.log"

# A copy restarted as administrator waits for the copy that started it and
# takes over once that one has ended (here: once the lock is let go).
"$app" --after-restart 9>&- 2>"$work/restarted.stderr" &
restarted=$!
sleep 2
check "the restarted copy waits while the lock is held" kill -0 "$restarted"
exec 9>&-
sleep 3
check "the restarted copy runs on after the lock was let go" kill -0 "$restarted"
check "the restarted copy shows no warning" bash -c "! grep -q 'already open' '$work/restarted.stderr'"
kill "$restarted" 2>/dev/null
wait "$restarted" 2>/dev/null
exit $fail
