# Sourced by the run and test commands: Windows-style variables that the
# program reads, given sensible values on Linux where they are unset.
: "${VR_STATE_DIR:=${XDG_STATE_HOME:-$HOME/.local/state}/voradoriva}"
mkdir -p "$VR_STATE_DIR"
export PROGRAMDATA="${PROGRAMDATA:-$VR_STATE_DIR/ProgramData}"
export COMPUTERNAME="${COMPUTERNAME:-$(hostname -s 2>/dev/null | tr '[:lower:]' '[:upper:]' || echo VR-LINUX)}"
export USERNAME="${USERNAME:-${USER:-$(id -un)}}"
mkdir -p "$PROGRAMDATA"
