#!/usr/bin/env bash
# Builds the libcurl of the Windows program once per machine: Debian's curl
# source, static, HTTP and HTTPS only, TLS through Windows' own Schannel (the
# system's certificate store; the company CA is added by the program). Prints
# the install folder (the cache, see tools/mingw/common.sh).
set -euo pipefail
source "$(dirname "$0")/mingw/common.sh"

build_curl() {
  local src=$1 prefix=$2 work=$3
  local opts=(
    -G Ninja -S "$src" -B "$work/build"
    -DCMAKE_TOOLCHAIN_FILE="$vr_mingw_dir/toolchain.cmake"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=ON
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF
    -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON
    -DENABLE_THREADED_RESOLVER=ON
  )
  cmake "${opts[@]}"
  nice cmake --build "$work/build" -j"$vr_mingw_jobs"
  cmake --install "$work/build"
}

vr_mingw_run curl curl "$(vr_mingw_source_version libcurl4 candidate)" "$0" build_curl
