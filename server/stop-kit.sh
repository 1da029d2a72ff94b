#!/usr/bin/env bash
# Stops the kit instance of one run directory, and nothing else: only the process named by
# that run's pid file, and only when it is an apache2 started with that run's config.
set -euo pipefail

die() {
    echo "stop-kit: $*" >&2
    exit 1
}

(($# == 1)) || die "usage: stop-kit.sh RUN_DIR"
run_dir=$(realpath -m -- "$1")
conf=$run_dir/conf/httpd.conf
pid_file=$run_dir/run/httpd.pid
[[ -f $run_dir/.voradoriva-kit && -f $conf ]] || die "$run_dir is not a kit run directory"

pid=$(cat "$pid_file" 2>/dev/null || true)
if [[ ! $pid =~ ^[0-9]+$ ]] || ! kill -0 "$pid" 2>/dev/null; then
    echo "stop-kit: no instance running in $run_dir" >&2
    exit 0
fi
# A stale pid file may name a process that has nothing to do with the kit.
if ! tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "-f $conf "; then
    die "pid $pid from $pid_file is not this kit instance; not touching it"
fi

apache2 -f "$conf" -d "$run_dir" -k stop 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 0.1
done

# The parent ignored the request; end it and its own children.
read -ra children <<<"$(ps -o pid= --ppid "$pid" | tr '\n' ' ')"
kill -KILL "$pid" ${children[@]+"${children[@]}"} 2>/dev/null || true
for _ in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$pid" 2>/dev/null || die "apache2 (pid $pid) would not stop"
rm -f "$pid_file"
