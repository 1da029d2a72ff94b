#!/usr/bin/env bash
# Builds the Qt libraries of the Windows program once per machine: Debian's
# qt6-base source (the version of the host tools in /usr), cross-compiled with
# MinGW-w64 into a static Qt with only what the program uses: Core, Gui,
# Widgets, Concurrent, Test and the Windows platform plugin. Prints the
# install folder (the cache, see tools/mingw/common.sh).
#
# Static, so VoradoRiva.exe is one file: the update loop's copy and the
# self-update replace the executable alone.
set -euo pipefail
source "$(dirname "$0")/mingw/common.sh"

build_qt() {
  local src=$1 prefix=$2 work=$3
  local opts=(
    -G Ninja -S "$src" -B "$work/build"
    -DCMAKE_TOOLCHAIN_FILE="$vr_mingw_dir/toolchain.cmake"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DBUILD_SHARED_LIBS=OFF
    -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    # modules and features the program does not use
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
    # qwindowswindow.cpp needs the static OpenGL context otherwise; the
    # DirectWrite 3 font database is not part of this source; Debian's
    # tarball leaves out the tablet headers
    -DFEATURE_dynamicgl=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF
    # third-party code bundled with Qt, not the target's (there is none)
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_doubleconversion=OFF
  )
  cmake "${opts[@]}"
  nice cmake --build "$work/build" -j"$vr_mingw_jobs"
  cmake --install "$work/build"
}

# The host tools in /usr (moc, rcc, uic) must be of the same version.
vr_mingw_run qt qt6-base "$(vr_mingw_source_version qt6-base-dev-tools installed)" "$0" build_qt
