#!/usr/bin/env bash
# Re-fetches the outlined and round Material icon fonts from the npm registry, converts them
# from WOFF2 to OpenType (Qt reads WOFF2 only where FreeType has brotli; Windows' font engines
# do not) and regenerates the icon code point tables.
#   tools/fetch-icon-fonts.sh            the pinned version, checked against its SHA-256
#   ICON_FONT_VERSION=x.y.z tools/fetch-icon-fonts.sh   another version (prints its SHA-256 to pin)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

package=@material-design-icons/font
pinned_version=0.14.15
pinned_sha256=66033770b8f3f3d762533f948270bb92f2d1e64975a85ae3b627ac1ffa618527
version=${ICON_FONT_VERSION:-$pinned_version}
fonts=$root/src/ui/resources/fonts
py=/usr/bin/python3   # Debian's interpreter, where python3-fonttools is installed

missing=()
command -v npm >/dev/null || missing+=(npm)
for p in python3-fonttools python3-brotli; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
(cd "$work" && npm pack --silent "$package@$version" >/dev/null)
tarball=$(ls "$work"/*.tgz)
sum=$(sha256sum "$tarball" | cut -d' ' -f1)
if [[ $version == "$pinned_version" && $sum != "$pinned_sha256" ]]; then
  echo "fetch-icon-fonts: $package@$version has SHA-256 $sum, expected $pinned_sha256; not using it" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work"

"$py" - "$work/package" "$fonts" <<'EOF'
import sys
from fontTools.ttLib import TTFont

src, dst = sys.argv[1], sys.argv[2]
for woff2, otf in (("material-icons-outlined.woff2", "MaterialIconsOutlined-Regular.otf"),
                   ("material-icons-round.woff2", "MaterialIconsRound-Regular.otf")):
    font = TTFont(f"{src}/{woff2}")
    font.flavor = None
    font.save(f"{dst}/{otf}")
EOF
{
  echo "Material Icons Outlined and Material Icons Round, from the npm package $package@$version"
  echo "(converted from WOFF2 to OpenType by tools/fetch-icon-fonts.sh). Licence of the package:"
  echo
  cat "$work/package/LICENSE"
} >"$fonts/LICENSE-MaterialIconsStyles.txt"

"$py" "$root/tools/gen_icon_codepoints.py"
echo "fetch-icon-fonts: $package@$version (SHA-256 $sum) written to $fonts"
