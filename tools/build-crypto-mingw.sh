#!/usr/bin/env bash
# Builds the libcrypto of the Windows program once per machine (the update
# signature check): Debian's openssl source, static, without the TLS library,
# engines or loadable modules. Prints the install folder (the cache, see
# tools/mingw/common.sh).
set -euo pipefail
source "$(dirname "$0")/mingw/common.sh"

build_crypto() {
  local src=$1 prefix=$2 work=$3
  (
    cd "$src"
    CC=$vr_mingw_triplet-gcc-posix CXX=$vr_mingw_triplet-g++-posix \
    AR=$vr_mingw_triplet-ar RANLIB=$vr_mingw_triplet-ranlib RC=$vr_mingw_triplet-windres \
      perl Configure mingw64 --prefix="$prefix" --libdir=lib \
        no-shared no-module no-dso no-engine no-tests no-ui-console \
        no-legacy no-comp no-srp no-psk no-ocsp no-cms no-ts no-ct
    nice make -j"$vr_mingw_jobs" build_libs
    make install_dev
  )
}

vr_mingw_run crypto openssl "$(vr_mingw_source_version libssl3 candidate)" "$0" build_crypto
