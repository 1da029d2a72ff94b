# Sourced by the build scripts of the Windows libraries (Qt, libcurl,
# libcrypto). Each builds one Debian source package with the MinGW-w64 posix
# compilers and installs it into a machine-wide cache folder whose name is a
# hash of the recipe: the build script, the toolchain file and the package
# version. A later run with the same recipe finds the folder and does nothing.
#
#   VR_MINGW_CACHE   cache root (default /var/cache/voradoriva-mingw)
#   VR_MINGW_JOBS    build jobs (default: VR_JOBS, else 2)
#
# Nothing prebuilt is downloaded: the sources come from the Debian archive the
# machine already uses, through deb-src entries that exist only while the
# source is fetched.
set -euo pipefail

vr_mingw_cache_root=${VR_MINGW_CACHE:-/var/cache/voradoriva-mingw}
vr_mingw_jobs=${VR_MINGW_JOBS:-${VR_JOBS:-2}}
vr_mingw_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vr_mingw_triplet=x86_64-w64-mingw32

# vr_mingw_prefix NAME VERSION SCRIPT: prints the install folder of the
# recipe (it may not exist yet).
vr_mingw_prefix() {
  local name=$1 version=$2 script=$3 key
  key=$( { cat "$script" "$vr_mingw_dir/toolchain.cmake"; echo "$version"; } | sha256sum | cut -c1-16)
  echo "$vr_mingw_cache_root/$name-$key"
}

# vr_mingw_source_version BINARY installed|candidate: the source version of
# the binary package BINARY, as installed or as the machine's package lists
# offer it (no network either way; a binary rebuild suffix is not part of it).
vr_mingw_source_version() {
  local binary=$1 which=$2 v
  if [[ $which == installed ]]; then
    v=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
  else
    v=$(apt-cache policy "$binary" 2>/dev/null | awk '$1 == "Candidate:" { print $2 }')
    v=${v%+b[0-9]*}
  fi
  [[ -n $v && $v != "(none)" ]] || { echo "mingw: no version of $binary known to apt" >&2; return 1; }
  echo "$v"
}

# vr_mingw_fetch_source PACKAGE VERSION WORKDIR: unpacks the Debian source
# package (with Debian's patches applied) below WORKDIR and prints its folder.
vr_mingw_fetch_source() {
  local package=$1 version=$2 work=$3 list lists_dir
  list=$work/deb-src.sources
  lists_dir=$work/apt-lists
  mkdir -p "$lists_dir/partial"
  # The deb entries the machine already uses, turned into deb-src entries, in
  # a list that only this apt-get reads (the machine's own lists and package
  # indexes stay as they are) and that is gone again once the source is here.
  vr_mingw_deb_src_entries >"$list"
  local apt_opts=(-o "Dir::Etc::sourcelist=$list" -o "Dir::Etc::sourceparts=-"
                  -o "Dir::State::Lists=$lists_dir" -o "APT::Get::List-Cleanup=0"
                  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
                  -o "APT::Sandbox::User=root")
  echo "mingw: fetching the Debian source of $package $version" >&2
  apt-get "${apt_opts[@]}" update -qq >&2
  (cd "$work" && apt-get "${apt_opts[@]}" source -qq --only-source "$package=$version" >&2)
  rm -f "$list"
  local dir
  dir=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n1)
  [[ -n $dir ]] || { echo "mingw: no source folder for $package" >&2; return 1; }
  echo "$dir"
}

# Prints deb-src stanzas for the deb822 and one-line deb entries in
# /etc/apt/sources.list(.d), only the enabled ones.
vr_mingw_deb_src_entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Enabled: *no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    awk '$1 == "deb" { sub(/^deb /, ""); print "Types: deb-src"; print "URIs: " $1
           suites = $2; comps = ""; for (i = 3; i <= NF; i++) comps = comps " " $i
           print "Suites: " suites; print "Components:" comps; print "" }' "$f" | grep -v '^URIs: \[' || true
  done
}

# vr_mingw_run NAME SOURCE_PACKAGE VERSION SCRIPT BUILD_FUNCTION: builds once
# per recipe. BUILD_FUNCTION gets the source folder, the install prefix and a
# scratch folder.
vr_mingw_run() {
  local name=$1 package=$2 version=$3 script=$4 build=$5 prefix t0
  prefix=$(vr_mingw_prefix "$name" "$package $version" "$script")
  if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    return 0
  fi
  mkdir -p "$vr_mingw_cache_root"
  exec {lock}>"$vr_mingw_cache_root/.$name.lock"
  flock "$lock"
  if [[ -f $prefix/.complete ]]; then echo "$prefix"; return 0; fi
  t0=$SECONDS
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/vr-mingw-$name.XXXXXX")
  rm -rf "$prefix"
  local src
  src=$(vr_mingw_fetch_source "$package" "$version" "$work")
  echo "mingw: building $name ($package $version) with $vr_mingw_jobs jobs into $prefix" >&2
  "$build" "$src" "$prefix" "$work" >&2
  echo "$package $version" >"$prefix/.complete"
  rm -rf "$work"
  echo "mingw: $name built in $((SECONDS - t0)) s" >&2
  echo "$prefix"
}
