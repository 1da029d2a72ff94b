# Sourced by the run and test commands: Windows-style variables that the
# program reads, given sensible values on Linux where they are unset.
# Every command gets a state folder of its own (data folder, temporary files,
# screenshots), so that separate runs share nothing by accident; VR_STATE_DIR
# names one to use or to return to.
if [[ -z ${VR_STATE_DIR:-} ]]; then
  vr_runs=${XDG_STATE_HOME:-$HOME/.local/state}/voradoriva/runs
  mkdir -p "$vr_runs"
  VR_STATE_DIR=$(mktemp -d "$vr_runs/$(basename "$0" .sh)-$(date +%Y%m%d-%H%M%S)-XXXX")
fi
export VR_STATE_DIR
mkdir -p "$VR_STATE_DIR"
export PROGRAMDATA="${PROGRAMDATA:-$VR_STATE_DIR/ProgramData}"
export COMPUTERNAME="${COMPUTERNAME:-$(hostname -s 2>/dev/null | tr '[:lower:]' '[:upper:]' || echo VR-LINUX)}"
export USERNAME="${USERNAME:-${USER:-$(id -un)}}"
mkdir -p "$PROGRAMDATA"

# vr_start_xvfb WxHxD: a virtual display on a free number; sets DISPLAY and
# xvfb_pid (the caller stops it).
vr_start_xvfb() {
  local n display=""
  for n in $(seq 90 140); do
    # a free display number: no socket and no lock file
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    display=:$n
    break
  done
  [[ -n $display ]] || { echo "no free X display number" >&2; return 1; }
  Xvfb "$display" -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
  done
  export DISPLAY=$display
}
