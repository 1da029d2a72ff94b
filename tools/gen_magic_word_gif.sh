#!/usr/bin/env bash
# Draws the looping animation the file downloads page shows for the program's
# own executable: a hand wagging its index finger under a blinking "Ah ah ah!".
# Everything is drawn from shapes here; needs ImageMagick's convert.
# Usage: tools/gen_magic_word_gif.sh [output.gif]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-data/assets/you-didnt-say-the-magic-word-ah-ah.gif}
command -v convert >/dev/null || { echo "convert (ImageMagick) not found" >&2; exit 1; }

frames=$(mktemp -d)
trap 'rm -rf -- "$frames"' EXIT

skin='#f2c48d' outline='#8d5524' text='#ff5252'
# Finger angles of one wag, out and back.
angles=(-24 -14 0 14 24 14 0 -14)
for i in "${!angles[@]}"; do
    frame=$frames/f$i.png
    convert -size 380x280 xc:black \
        -fill "$skin" -stroke "$outline" -strokewidth 4 \
        -draw "push graphic-context translate 190,196 rotate ${angles[$i]} roundrectangle -15,-120 15,4 15,15 pop graphic-context" \
        -draw "roundrectangle 138,176 242,262 28,28" \
        -fill none -strokewidth 3 \
        -draw "line 164,200 164,238" -draw "line 190,202 190,240" -draw "line 216,200 216,238" \
        -draw "arc 120,200 160,250 90,270" \
        "$frame"
    # The words show on the first half of the loop only, so they blink.
    if ((i < 4)); then
        convert "$frame" -fill "$text" -stroke none -font DejaVu-Sans-Bold -pointsize 38 \
            -gravity north -annotate +0+14 "Ah ah ah!" "$frame"
    fi
done

convert -delay 12 -loop 0 -dispose background "$frames"/f{0..7}.png +dither -colors 32 -layers Optimize "$out"
echo "wrote $out" >&2
