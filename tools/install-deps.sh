#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# A no-op when everything is present. Run as root (or with sudo available).
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev libcurl4-openssl-dev libssl-dev
  nlohmann-json3-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # camera and audio: only the OpenCV modules in use (the all-modules
  # libopencv-dev costs about three times the disk), found by cmake/FindOpenCVLibs.cmake
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev portaudio19-dev
  # fonts embedded in the UI
  fonts-roboto-unhinted fonts-material-design-icons-iconfont
  # Windows build and its tests under Wine
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 locales
  # company server kit
  apache2 libapache2-mod-php php-cli openssl curl ca-certificates
  # fuzz targets (libFuzzer), the layout check and clang-tidy
  clang libclang-rt-14-dev clang-format clang-tidy
  # demo and measurements
  xvfb x11-apps imagemagick hyperfine time python3
)
# Node.js and npm for the syntax check of the shipped PowerShell scripts, from
# Debian only where the machine has none (a newer Node.js may come with npm).
if ! command -v node >/dev/null 2>&1; then packages+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The PowerShell grammar for the scripts' syntax check, as the lock file pins it
# (the native parts are built once; a later run finds them and does nothing).
ps1_check=$(dirname "$0")/ps1-check
if [[ ! -e $ps1_check/node_modules/.package-lock.json ||
      $ps1_check/package-lock.json -nt $ps1_check/node_modules/.package-lock.json ]]; then
  echo "install-deps: installing the PowerShell grammar (npm ci)"
  (cd "$ps1_check" && npm ci --no-audit --no-fund --loglevel=error)
fi
