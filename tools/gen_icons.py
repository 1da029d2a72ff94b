#!/usr/bin/env python3
"""Draws the program icons and the window icon that ship in data/.

Every program of the deployment catalogue gets a 96x96 tile:
data/assets/program_icons/<stem>.png. A program that the Simple Icons set
(npm simple-icons, CC0) has shows that brand mark in its brand colour on a
plain tile; the others, and the company's own tools, a short monogram on a
tile of their colour. The window icon data/velmor_tool_icon.ico is a "V" tile
in 16, 32, 48 and 256 pixels.

Needs Pillow (Debian: python3-pil, then run with /usr/bin/python3), the DejaVu
fonts (fonts-dejavu-core), rsvg-convert (librsvg2-bin) and the icon set at the
version that tools/brand-icons/package-lock.json pins (npm ci in that folder).
The output is deterministic; it is committed, the build does not run this.

Usage: gen_icons.py [--out-dir DATA_DIR] [--simple-icons PACKAGE_DIR]
"""

from __future__ import annotations

import argparse
import io
import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    sys.exit('gen_icons: Pillow is missing; install python3-pil and run this with /usr/bin/python3')

REPO_ROOT = Path(__file__).resolve().parent.parent
FONT = Path('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf')
TILE = 96
SCALE = 4  # drawn larger and scaled down for smooth edges

# stem -> (monogram, tile colour)
PROGRAM_ICONS: dict[str, tuple[str, str]] = {
    'chrome': ('Ch', '#1A73E8'),
    'edge': ('Ed', '#0C8A7D'),
    'firefox': ('Ff', '#E66000'),
    'zenBrowser': ('Zn', '#5B4B8A'),
    'microsoft365': ('365', '#D83B01'),
    'openOffice': ('OO', '#0E85CD'),
    'libreOffice': ('LO', '#18A303'),
    'thunderbird': ('Tb', '#1F5AA6'),
    'infocamere': ('IC', '#8E2443'),
    'acrobat': ('Ar', '#B30B00'),
    'foxit': ('Fx', '#C2185B'),
    'pdf24': ('24', '#C62828'),
    'rustdesk': ('VH', '#024EA4'),
    'teamviewer': ('TV', '#0E8EE9'),
    'anydesk': ('AD', '#EF443B'),
    'endian': ('En', '#2E7D32'),
    'openvpnconnect': ('OV', '#EA7E20'),
    'wireguard': ('WG', '#88171A'),
    'advancedIPScanner': ('IP', '#2F9E44'),
    'atera': ('At', '#6A1B9A'),
    'parallelsRasAgent': ('RAS', '#D32F2F'),
    'veeamAgent': ('Vm', '#00A032'),
    'terra': ('TC', '#00838F'),
    'steam': ('St', '#1B2838'),
    'discord': ('Dc', '#5865F2'),
    'smartfarmer': ('SF', '#689F38'),
    'putty': ('Pu', '#37474F'),
    'java': ('Jv', '#E76F00'),
    'quickshare': ('QS', '#00897B'),
    'dropbox': ('Db', '#0061FE'),
    'vlc': ('VLC', '#FF8800'),
    'windowsScanner': ('Sc', '#5E35B1'),
    'powertoys': ('PT', '#3949AB'),
    'zoom': ('Zm', '#0B5CFF'),
    'powershell': ('PS', '#012456'),
}

# stem -> Simple Icons slug, for the programs the set has. The company's own
# remote-help tool keeps its monogram, whatever it is built on.
BRAND_ICONS: dict[str, str] = {
    'chrome': 'googlechrome',
    'firefox': 'firefoxbrowser',
    'zenBrowser': 'zenbrowser',
    'openOffice': 'apacheopenoffice',
    'libreOffice': 'libreoffice',
    'thunderbird': 'thunderbird',
    'teamviewer': 'teamviewer',
    'anydesk': 'anydesk',
    'openvpnconnect': 'openvpn',
    'wireguard': 'wireguard',
    'veeamAgent': 'veeam',
    'steam': 'steam',
    'discord': 'discord',
    'dropbox': 'dropbox',
    'vlc': 'vlcmediaplayer',
    'zoom': 'zoom',
}
SIMPLE_ICONS_DIR = REPO_ROOT / 'tools' / 'brand-icons' / 'node_modules' / 'simple-icons'
# A brand mark sits on a near-white tile, or a dark one when its colour is too
# light to read on white.
LIGHT_TILE = '#F3F5F7'
DARK_TILE = '#263238'
MARK_SIZE = 0.70  # of the tile: legible at the 30 pixels the page shows

# The program's dark theme with the blue accent of its palette.
WINDOW_ICON_BACKGROUND = '#121A2B'
WINDOW_ICON_ACCENT = '#448AFF'
WINDOW_ICON_SIZES = [(16, 16), (32, 32), (48, 48), (256, 256)]


def _rgb(colour: str) -> tuple[int, int, int]:
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def _mix(a: tuple[int, int, int], b: tuple[int, int, int], t: float) -> tuple[int, int, int]:
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def _luminance(rgb: tuple[int, int, int]) -> float:
    def channel(v: int) -> float:
        c = v / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def _fitted_font(text: str, max_width: int, max_height: int) -> ImageFont.FreeTypeFont:
    size = max_height
    while size > 8:
        font = ImageFont.truetype(str(FONT), size)
        left, top, right, bottom = font.getbbox(text)
        if right - left <= max_width and bottom - top <= max_height:
            return font
        size -= 2
    return ImageFont.truetype(str(FONT), size)


def draw_tile(size: int, monogram: str, colour: str, ring: str | None = None,
              text_height: float = 0.44, text_colour: str | None = None) -> Image.Image:
    big = size * SCALE
    base = _rgb(colour)
    # A gentle top-to-bottom shade gives the flat tiles some depth.
    fill = Image.new('RGB', (big, big))
    shade = ImageDraw.Draw(fill)
    top, bottom = _mix(base, (255, 255, 255), 0.12), _mix(base, (0, 0, 0), 0.12)
    for y in range(big):
        shade.line([(0, y), (big, y)], fill=_mix(top, bottom, y / (big - 1)))
    mask = Image.new('L', (big, big), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, big - 1, big - 1], radius=round(big * 0.21), fill=255)
    tile = Image.new('RGBA', (big, big), (0, 0, 0, 0))
    tile.paste(fill, (0, 0), mask)

    draw = ImageDraw.Draw(tile)
    if ring:
        inset = round(big * 0.06)
        draw.rounded_rectangle([inset, inset, big - 1 - inset, big - 1 - inset], radius=round(big * 0.16),
                               outline=ring, width=max(SCALE, round(big * 0.035)))
    if text_colour is None:
        text_colour = ring or ('#FFFFFF' if _luminance(base) < 0.45 else '#1A1A1A')
    font = _fitted_font(monogram, round(big * 0.70), round(big * text_height))
    left, top_px, right, bottom_px = font.getbbox(monogram)
    x = (big - (right - left)) / 2 - left
    y = (big - (bottom_px - top_px)) / 2 - top_px
    draw.text((x, y), monogram, font=font, fill=text_colour)
    return tile.resize((size, size), Image.LANCZOS)


def _contrast(a: tuple[int, int, int], b: tuple[int, int, int]) -> float:
    la, lb = sorted((_luminance(a), _luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def load_brand(package: Path, slug: str) -> tuple[str, str]:
    """The mark's SVG path data and its brand colour ("#RRGGBB") from the package."""
    icons = json.loads((package / 'data' / 'simple-icons.json').read_text(encoding='utf-8'))
    entry = next((i for i in icons if i.get('slug') == slug), None)
    if entry is None:
        raise SystemExit(f'gen_icons: simple-icons has no icon {slug!r}')
    colour = '#' + entry['hex'].upper()
    if not re.fullmatch(r'#[0-9A-F]{6}', colour):
        raise SystemExit(f'gen_icons: {slug}: bad colour {entry["hex"]!r}')
    svg = (package / 'icons' / f'{slug}.svg').read_text(encoding='utf-8')
    paths = re.findall(r'<path d="([^"]+)"', svg)
    if len(paths) != 1 or 'viewBox="0 0 24 24"' not in svg:
        raise SystemExit(f'gen_icons: {slug}.svg is not a single 24x24 path')
    return paths[0], colour


def render_mark(path_data: str, colour: str, pixels: int) -> Image.Image:
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">'
           f'<path fill="{colour}" d="{path_data}"/></svg>')
    png = subprocess.run(['rsvg-convert', '--width', str(pixels), '--height', str(pixels), '--format', 'png'],
                         input=svg.encode('ascii'), capture_output=True, check=True).stdout
    return Image.open(io.BytesIO(png)).convert('RGBA')


def draw_brand_tile(size: int, path_data: str, colour: str) -> Image.Image:
    brand = _rgb(colour)
    light = _contrast(brand, _rgb(LIGHT_TILE)) >= 2.0
    tile = draw_tile(size, '', LIGHT_TILE if light else DARK_TILE)
    mark_px = round(size * MARK_SIZE)
    mark = render_mark(path_data, colour, mark_px)  # librsvg smooths the edges itself
    layer = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    offset = (size - mark_px) // 2
    layer.paste(mark, (offset, offset), mark)
    return Image.alpha_composite(tile, layer)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description='Draw the program icons and the window icon.')
    parser.add_argument('--out-dir', type=Path, default=REPO_ROOT / 'data', help='the data folder (default: data)')
    parser.add_argument('--simple-icons', type=Path, default=SIMPLE_ICONS_DIR,
                        help='the simple-icons package (default: tools/brand-icons/node_modules/simple-icons)')
    args = parser.parse_args(argv)
    if not FONT.is_file():
        print(f'gen_icons: font {FONT} is missing (Debian package fonts-dejavu-core)', file=sys.stderr)
        return 1
    if not (args.simple_icons / 'data' / 'simple-icons.json').is_file():
        print(f'gen_icons: {args.simple_icons} is missing: run "npm ci" in tools/brand-icons', file=sys.stderr)
        return 1
    if shutil.which('rsvg-convert') is None:
        print('gen_icons: rsvg-convert is missing (Debian package librsvg2-bin)', file=sys.stderr)
        return 1

    icon_dir = args.out_dir / 'assets' / 'program_icons'
    icon_dir.mkdir(parents=True, exist_ok=True)
    for stem, (monogram, colour) in PROGRAM_ICONS.items():
        if stem in BRAND_ICONS:
            tile = draw_brand_tile(TILE, *load_brand(args.simple_icons, BRAND_ICONS[stem]))
        else:
            tile = draw_tile(TILE, monogram, colour)
        tile.save(icon_dir / f'{stem}.png', optimize=True)

    # Each size drawn on its own: the small ones drop the ring and enlarge the
    # letter, which a plain downscale of the large one would blur away.
    window_icons = []
    for width, _ in WINDOW_ICON_SIZES:
        if width >= 48:
            window_icons.append(draw_tile(width, 'V', WINDOW_ICON_BACKGROUND, ring=WINDOW_ICON_ACCENT,
                                          text_height=0.5))
        else:
            window_icons.append(draw_tile(width, 'V', WINDOW_ICON_BACKGROUND, ring=None, text_height=0.66,
                                          text_colour=WINDOW_ICON_ACCENT))
    largest = window_icons[-1]
    largest.save(args.out_dir / 'velmor_tool_icon.ico', sizes=WINDOW_ICON_SIZES, append_images=window_icons[:-1])
    print(f'gen_icons: wrote {len(PROGRAM_ICONS)} program icons ({len(BRAND_ICONS)} brand marks) and the window icon')
    return 0


if __name__ == '__main__':
    sys.exit(main())
