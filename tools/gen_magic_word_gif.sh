#!/usr/bin/env bash
# Draws the looping animation the file downloads page shows for the program's
# own executable: a padlock that shakes its head, as a locked door would, under
# a blinking "Ah ah ah!". Everything is drawn from shapes here; needs
# ImageMagick's convert.
# Usage: tools/gen_magic_word_gif.sh [output.gif]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-data/assets/you-didnt-say-the-magic-word-ah-ah.gif}
command -v convert >/dev/null || { echo "convert (ImageMagick) not found" >&2; exit 1; }

frames=$(mktemp -d)
trap 'rm -rf -- "$frames"' EXIT

body='#ffc107' edge='#ff8f00' shackle='#b0bec5' hole='#4e342e' text='#ff5252'
# Sideways offsets of one shake, then a rest.
offsets=(0 -14 14 -14 14 -7 7 0 0 0)
for i in "${!offsets[@]}"; do
    frame=$frames/f$i.png
    convert -size 380x280 xc:black \
        -draw "push graphic-context translate ${offsets[$i]},0 \
               fill none stroke $shackle stroke-width 16 roundrectangle 152,84 228,176 38,38 \
               fill $body stroke $edge stroke-width 4 roundrectangle 124,146 256,258 18,18 \
               fill $hole stroke none circle 190,190 190,205 rectangle 184,196 196,232 \
               pop graphic-context" \
        "$frame"
    # The words show on the first half of the loop only, so they blink.
    if ((i < 5)); then
        convert "$frame" -fill "$text" -stroke none -font DejaVu-Sans-Bold -pointsize 38 \
            -gravity north -annotate +0+14 "Ah ah ah!" "$frame"
    fi
done

convert -delay 12 -loop 0 -dispose background "$frames"/f{0..9}.png +dither -colors 32 -layers Optimize "$out"
echo "wrote $out" >&2
