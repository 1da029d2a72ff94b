#!/usr/bin/env bash
# Fast include checks that keep the layers apart and the Windows build
# compilable: POSIX headers only in the POSIX platform layer and the UNIX-only
# tests, core free of Qt and OS headers, no OS conditionals outside
# src/platform, libcurl only in src/net, no include pointing up a layer
# (in the UI: material below the pages, the pages below the shell); and that
# every child the program starts is given its folder and a full path.
# Reads the files git knows or would add; prints each offending line and exits 1 on any.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
# fail <message> <grep -nE pattern> <pathspec>... : report matching lines.
fail_on() {
  local message=$1 pattern=$2
  shift 2
  local hits
  hits=$(git grep --untracked -nE "$pattern" -- "$@")
  if [[ -n $hits ]]; then
    printf 'check-layering: %s\n%s\n' "$message" "$hits" >&2
    status=1
  fi
}

cxx=('*.cpp' '*.h' '*.hpp' '*.inc')

# Headers the Microsoft C runtime lacks. <fcntl.h>, <sys/stat.h>,
# <sys/types.h> and <sys/utime.h> exist there and stay allowed.
posix='^\s*#\s*include\s*<(unistd|pthread|dirent|dlfcn|pwd|grp|poll|termios|spawn|libgen|fnmatch|glob|syslog|semaphore|sched|strings|netdb|ftw|utmpx?)\.h>|^\s*#\s*include\s*<(netinet|arpa|linux)/|^\s*#\s*include\s*<sys/(wait|socket|mman|ioctl|time|resource|select|un|file|utsname|prctl|inotify|statvfs|uio|epoll|eventfd|signalfd|sysinfo|syscall|xattr|param)\.h>'
posix_allowed=(':!src/platform/posix/*' ':!tests/integration/*')
fail_on "POSIX header outside src/platform/posix and the UNIX-only tests" "$posix" \
  "${cxx[@]/#/src/}" "${cxx[@]/#/tests/}" "${cxx[@]/#/bench/}" "${posix_allowed[@]}"

# Core is portable C++: the standard library, nlohmann/json and toml++ only;
# the update signature's verifier is the one unit built on a crypto library
# (chosen by CMake, with a stand-in where the library is missing).
core_hits=$(git grep --untracked -nE '^\s*#\s*include\s*<' -- "${cxx[@]/#/src/core/}" |
  grep -E '<(Q|q[a-z]+/|[^>]*\.h>|[^>]*/)' | grep -vE '<(nlohmann/json(_fwd)?\.hpp|toml\+\+/[a-z_/]+\.h)>' |
  grep -vE '^src/core/signature/ed25519_openssl\.cpp:[0-9]+:#include <openssl/' || true)
if [[ -n $core_hits ]]; then
  printf 'check-layering: core includes a Qt, OS or other library header\n%s\n' "$core_hits" >&2
  status=1
fi

fail_on "operating-system conditional outside src/platform" \
  '^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|WIN32|_MSC_VER|__MINGW32__|__MINGW64__|__linux__|__unix__|__APPLE__)\b' \
  "${cxx[@]/#/src/}" "${cxx[@]/#/tests/}" "${cxx[@]/#/bench/}" ':!src/platform/*'

fail_on "libcurl used outside src/net" '^\s*#\s*include\s*<curl/' \
  "${cxx[@]/#/src/}" ':!src/net/*'

# OpenCV and PortAudio live in the media module the program loads on demand;
# anywhere else they would be linked into the executable and load at start-up.
fail_on "OpenCV or PortAudio used outside the media module's back-ends" '^\s*#\s*include\s*<(opencv2/|portaudio\.h)' \
  "${cxx[@]/#/src/}" ':!src/media/opencv_camera.cpp' ':!src/media/portaudio_audio.cpp'

# core/expected.h, the result type every layer below the UI returns, depends on
# the standard library alone: the one header of core that platform includes.
platform_hits=$(git grep --untracked -nE '^\s*#\s*include\s*"(\.\./)*(core|net|ui|app)/' -- "${cxx[@]/#/src/platform/}" |
  grep -vE '#\s*include\s*"core/expected\.h"' || true)
if [[ -n $platform_hits ]]; then
  printf 'check-layering: platform includes a higher layer\n%s\n' "$platform_hits" >&2
  status=1
fi
fail_on "core includes a higher layer" '^\s*#\s*include\s*"(\.\./)*(net|ui|app)/' "${cxx[@]/#/src/core/}"
fail_on "net includes a higher layer" '^\s*#\s*include\s*"(\.\./)*(ui|app)/' "${cxx[@]/#/src/net/}"
fail_on "ui includes the composition root in src/app" '^\s*#\s*include\s*"(\.\./)*app/' "${cxx[@]/#/src/ui/}"
# The UI in layers: material (widgets any screen may use) includes nothing of
# the UI above it.
fail_on "ui/material includes a higher part of the UI" \
  '^\s*#\s*include\s*"(\.\./)*(ui/(shell|pages|[a-z_]+\.h)|shell/|pages/)' "${cxx[@]/#/src/ui/material/}"
# Pages reach the window only through the page host.
page_hits=$(git grep --untracked -nE '^\s*#\s*include\s*"(\.\./)*(ui/)?shell/' -- "${cxx[@]/#/src/ui/pages/}" |
  grep -vE '#\s*include\s*"(ui/)?shell/page_host\.h"' || true)
if [[ -n $page_hits ]]; then
  printf 'check-layering: a page includes the shell other than through ui/shell/page_host.h\n%s\n' "$page_hits" >&2
  status=1
fi

# Children never inherit the program's current folder, and Windows tools are
# started from the system folder: every ProcessOptions the program fills in
# names its working folder within the lines that follow, and no program is a
# bare Windows tool name (platform::system_tool gives its full path).
missing_dir=$(git grep --untracked -nE '\bProcessOptions\s+\w+\s*;' -- "${cxx[@]/#/src/}" |
  while IFS=: read -r file line text; do
    name=$(sed -E 's/.*ProcessOptions\s+(\w+)\s*;.*/\1/' <<<"$text")
    sed -n "${line},$((line + 25))p" "$file" | grep -qE "\b${name}\.working_dir\s*=" || echo "$file:$line:$text"
  done)
if [[ -n $missing_dir ]]; then
  printf 'check-layering: a child without a working folder\n%s\n' "$missing_dir" >&2
  status=1
fi
fail_on "a Windows tool started by its bare name (use platform::system_tool)" \
  '\.program\s*=\s*"(cmd|powershell|schtasks|shutdown|taskkill|netsh|icacls|djoin|reg|sc|ping)(\.exe)?"' \
  "${cxx[@]/#/src/}"

exit $status
