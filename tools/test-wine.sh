#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 and runs the tests
# under Wine, in a private prefix that is created fresh for every run. Qt,
# libcurl and libcrypto for Windows are built from Debian's sources on the
# first run and kept in a machine-wide cache (tools/mingw/common.sh).
#
#   VR_WINEPREFIX   the prefix (default build/wineprefix); replaced on every
#                   run, so only a folder this script made is accepted
#   VR_JOBS         build jobs (default 2)
#
# Arguments are passed on to ctest, e.g. `tools/test-wine.sh -R Win32FileSecurity`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${VR_JOBS:-2}

"$root/tools/install-deps.sh"

wine64=/usr/lib/wine/wine64
[[ -x $wine64 ]] || wine64=$(command -v wine64 || command -v wine)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

export VR_WINEPREFIX="${VR_WINEPREFIX:-$root/build/wineprefix}"
export WINEPREFIX="$VR_WINEPREFIX" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers, and no X server: nothing here needs a display.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# German system locale: OEM code page 850 and UI language de-DE in Windows.
locale_dir="$root/build/locale"
if [[ ! -f $locale_dir/de_DE.UTF-8/LC_CTYPE ]]; then
  mkdir -p "$locale_dir"
  localedef -i de_DE -f UTF-8 "$locale_dir/de_DE.UTF-8" >/dev/null 2>&1 || {
    # localedef warns (exit 1) yet writes the locale; only a missing file is fatal.
    [[ -f $locale_dir/de_DE.UTF-8/LC_CTYPE ]] || { echo "test-wine: localedef failed" >&2; exit 1; }
  }
fi

t0=$SECONDS
server_started=0
kit_dir=""
stop_server() {
  if ((server_started)); then
    WINEPREFIX="$VR_WINEPREFIX" "$wineserver" -k 2>/dev/null || true
    server_started=0
  fi
  if [[ -n $kit_dir ]]; then
    "$root/server/stop-kit.sh" "$kit_dir" >/dev/null 2>&1 || true
    rm -rf -- "$kit_dir"
    kit_dir=""
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

echo "== Windows libraries (Qt, libcurl, libcrypto; built once per machine)"
deps=()
for lib in qt curl crypto; do
  deps+=("$("$root/tools/build-$lib-mingw.sh")")
done
VR_MINGW_DEPS=$(IFS=';'; echo "${deps[*]}")
export VR_MINGW_DEPS
t_deps=$SECONDS

echo "== Windows build (mingw-wine preset)"
cmake --preset mingw-wine >/dev/null
nice cmake --build --preset mingw-wine -j"$jobs"
t_build=$SECONDS

echo "== Wine prefix $VR_WINEPREFIX"
# Only the Windows side runs under the German locale.
german=(env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE LOCPATH="$locale_dir" LANG=de_DE.UTF-8)
# Never replace a prefix this script did not make (say VR_WINEPREFIX=~/.wine).
marker="$VR_WINEPREFIX/.voradoriva-test-prefix"
if [[ -d $VR_WINEPREFIX && -n $(ls -A "$VR_WINEPREFIX") && ! -f $marker ]]; then
  echo "test-wine: $VR_WINEPREFIX is not a prefix made by this script; not replacing it" >&2
  exit 1
fi
"$wineserver" -k 2>/dev/null || true   # a server left over from an interrupted run
rm -rf "$VR_WINEPREFIX"
mkdir -p "$VR_WINEPREFIX"
touch "$marker"
server_started=1
"${german[@]}" "$wineserver" -p
"${german[@]}" "$wine64" wineboot -i >/dev/null 2>&1 </dev/null
# One warm start; without it every test pays for loading the prefix.
"${german[@]}" "$wine64" cmd /c exit >/dev/null 2>&1 </dev/null
# Wine passes no QT_* variable from the Unix environment to a program; the
# user's environment in the registry reaches every one. Without a console,
# Qt would write its messages (and Qt Test its results) to the debugger.
for var in QT_QPA_PLATFORM=offscreen QT_FORCE_STDERR_LOGGING=1; do
  "${german[@]}" "$wine64" reg add 'HKCU\Environment' /v "${var%%=*}" /t REG_SZ /d "${var#*=}" /f \
    >/dev/null 2>&1 </dev/null
done
# Wine starts its desktop process with the first console window and keeps it
# while any program runs. Started by a test, it would hold ctest's output pipe
# for its whole life; started here, it is kept alive by one idle program.
"${german[@]}" "$wine64" build/mingw-wine/tests/wine/vr_winhelper.exe hang >/dev/null 2>&1 </dev/null &
"${german[@]}" "$wine64" cmd /c start /wait cmd /c exit >/dev/null 2>&1 </dev/null
t_prefix=$SECONDS

# A Windows test cannot start the server kit (shell scripts, Apache): one
# instance runs beside Wine for the tests that need it, where it can.
if [[ $(id -u) == 0 ]] && { command -v apache2 >/dev/null 2>&1 || [[ -x /usr/sbin/apache2 ]]; }; then
  kit_dir=$("$root/server/start-kit.sh" 2>/dev/null) || kit_dir=""
  [[ -n $kit_dir ]] && export VR_KIT_RUN_DIR=$kit_dir
fi

echo "== Tests under Wine"
status=0
# Under load Wine now and then fails to create a process with "internal error"
# (1359) before the child runs at all; such a test gets one more try, and the
# log keeps the failed one. A test that fails twice fails the run.
"${german[@]}" ctest --preset mingw-wine --repeat until-pass:2 "$@" || status=1
t_tests=$SECONDS

stop_server
echo "test-wine: libraries $((t_deps - t0)) s, build $((t_build - t_deps)) s, prefix $((t_prefix - t_build)) s, tests $((t_tests - t_prefix)) s"
exit $status
