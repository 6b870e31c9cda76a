#!/usr/bin/python3
"""Draws the program's logo, interface/favicon.svg: a cream rounded square with
dark-blue line ornaments in its corners and the monogram "VB" at its centre.

The letters are Playfair Display outlines turned into SVG paths, so the logo
needs no font at run time. Their source is the npm package
@fontsource/playfair-display, fetched with `npm pack` into a temporary
directory (never into the project), or a font file given on the command line.

Usage: tools/make-favicon.py [playfair-display-latin-700-normal.woff2] [--out interface/favicon.svg]
Needs Debian's python3-fonttools and python3-brotli (hence /usr/bin/python3).
"""
import argparse
import pathlib
import subprocess
import tarfile
import tempfile

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

SOURCE_PACKAGE = "@fontsource/playfair-display@5.3.0"
SOURCE_FILE = "package/files/playfair-display-latin-700-normal.woff2"

SIZE = 721
CREAM = "#efece1"
BLUE = "#0f3b99"
MONOGRAM = "VB"
MONOGRAM_CAP_HEIGHT = 290  # in view box units
LETTER_GAP = 6  # the serifs of V and B almost touch, as in a set monogram


def fetch_font(work_dir):
    subprocess.run(
        ["npm", "pack", SOURCE_PACKAGE, "--pack-destination", str(work_dir), "--silent"],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    archive = next(pathlib.Path(work_dir).glob("fontsource-playfair-display-*.tgz"))
    with tarfile.open(archive) as tar:
        tar.extract(SOURCE_FILE, work_dir)
    return pathlib.Path(work_dir) / SOURCE_FILE


def monogram_paths(font_path):
    """SVG path data of each letter, scaled and centred in the view box (y pointing down)."""
    font = TTFont(font_path)
    glyph_set = font.getGlyphSet()
    cmap = font.getBestCmap()
    scale = MONOGRAM_CAP_HEIGHT / font["OS/2"].sCapHeight
    names = [cmap[ord(letter)] for letter in MONOGRAM]

    # Lay the letters out on their ink boxes, so the centring ignores side bearings.
    bounds = []
    for name in names:
        glyph = font["glyf"][name]
        glyph.recalcBounds(font["glyf"])
        bounds.append((glyph.xMin, glyph.xMax))
    ink_widths = [(x_max - x_min) * scale for x_min, x_max in bounds]
    total_width = sum(ink_widths) + LETTER_GAP * (len(names) - 1)
    left = (SIZE - total_width) / 2
    baseline = (SIZE + MONOGRAM_CAP_HEIGHT) / 2

    paths = []
    for name, (x_min, _), width in zip(names, bounds, ink_widths):
        pen = SVGPathPen(glyph_set, ntos=lambda v: f"{v:.1f}".rstrip("0").rstrip("."))
        offset_x = left - x_min * scale
        glyph_set[name].draw(TransformPen(pen, (scale, 0, 0, -scale, offset_x, baseline)))
        paths.append(pen.getCommands())
        left += width + LETTER_GAP
    return paths


# One corner's ornament, drawn for the top left and mirrored into the others:
# a bracket that follows the rounded corner (concentric with it) ending in two
# small balls, a shorter arc inside its bend, and a diamond in the bend.
CORNER_ORNAMENT = (
    '<path d="M70 214 V180 A110 110 0 0 1 180 70 H214" />'
    '<path d="M96 162 A86 86 0 0 1 162 96" stroke-width="10" />'
    f'<g fill="{BLUE}" stroke="none">'
    '<circle cx="70" cy="226" r="13" /><circle cx="226" cy="70" r="13" />'
    '<path d="M150 132 L168 150 L150 168 L132 150 Z" />'
    "</g>"
)


def build_svg(letter_paths):
    corners = [
        "",
        f' transform="matrix(-1 0 0 1 {SIZE} 0)"',
        f' transform="matrix(1 0 0 -1 0 {SIZE})"',
        f' transform="matrix(-1 0 0 -1 {SIZE} {SIZE})"',
    ]
    ornaments = "\n".join(
        f'    <g{transform}>{CORNER_ORNAMENT}</g>' for transform in corners
    )
    letters = "\n".join(f'    <path d="{d}" />' for d in letter_paths)
    radius = SIZE / 4
    return f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {SIZE} {SIZE}" width="{SIZE}" height="{SIZE}">
  <rect width="{SIZE}" height="{SIZE}" rx="{radius:g}" ry="{radius:g}" fill="{CREAM}" />
  <g fill="none" stroke="{BLUE}" stroke-width="16" stroke-linecap="round" stroke-linejoin="round">
{ornaments}
  </g>
  <g fill="{BLUE}" fill-rule="nonzero">
{letters}
  </g>
</svg>
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("font", nargs="?", help="Playfair Display font file (woff2, woff or ttf)")
    parser.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parent.parent / "interface" / "favicon.svg"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="verbolt-favicon-") as work_dir:
        font_path = pathlib.Path(args.font) if args.font else fetch_font(work_dir)
        svg = build_svg(monogram_paths(font_path))
    pathlib.Path(args.out).write_text(svg, encoding="utf-8")
    print(args.out)


if __name__ == "__main__":
    main()
