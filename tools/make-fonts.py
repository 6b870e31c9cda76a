#!/usr/bin/python3
"""Makes the interface's Inter faces: the 18-point optical cut, 18 styles,
each as TTF, WOFF and WOFF2 named "Inter18pt-<Style>.<ext>".

Debian's fonts-inter predates Inter's optical-size axis, so the source is the
variable font of the npm package inter-ui (axes opsz 14-32 and wght 100-900,
upright and italic files). Each style is pinned at opsz 18 and its weight,
renamed as a static family "Inter 18pt", and subset to what the interface
writes: Basic Latin, Latin-1, Latin Extended-A, general punctuation and the
few symbols of its texts (arrows, check marks, play triangle, euro, trade mark).

Usage: tools/make-fonts.py [directory with InterVariable.woff2 and
       InterVariable-Italic.woff2] [--out interface/fonts]
Without a directory the pinned inter-ui version is fetched with `npm pack`
into a temporary directory (never into the project).
Needs Debian's python3-fonttools and python3-brotli (hence /usr/bin/python3).
"""
import argparse
import pathlib
import subprocess
import sys
import tarfile
import tempfile

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

SOURCE_PACKAGE = "inter-ui@4.1.1"
OPTICAL_SIZE = 18
FAMILY = "Inter 18pt"
PS_FAMILY = "Inter18pt"

WEIGHTS = [
    ("Thin", 100),
    ("ExtraLight", 200),
    ("Light", 300),
    ("Regular", 400),
    ("Medium", 500),
    ("SemiBold", 600),
    ("Bold", 700),
    ("ExtraBold", 800),
    ("Black", 900),
]

UNICODES = (
    list(range(0x0020, 0x007F))  # Basic Latin
    + list(range(0x00A0, 0x0180))  # Latin-1 Supplement, Latin Extended-A
    + [0x0131, 0x02BB, 0x02BC, 0x02C6, 0x02DA, 0x02DC, 0x0300, 0x0301, 0x0302, 0x0303, 0x0308, 0x0327]
    + list(range(0x2000, 0x2070))  # General Punctuation
    + [0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2212, 0x2713, 0x2717, 0x25B6, 0x25C0, 0xFFFD]
)

# Features worth keeping beyond fontTools' defaults: tabular figures for
# counters, case-sensitive forms, slashed zero.
EXTRA_FEATURES = ["tnum", "case", "zero", "lnum", "pnum", "ordn", "sups", "subs"]


def style_name(weight_name, italic):
    if not italic:
        return weight_name
    return "Italic" if weight_name == "Regular" else f"{weight_name}Italic"


def spaced(style):
    """"SemiBoldItalic" -> "SemiBold Italic" (the words of a style name)."""
    return style.replace("Italic", " Italic").strip()


def fetch_sources(work_dir):
    """npm-packs the pinned inter-ui into work_dir and returns its variable font directory."""
    subprocess.run(
        ["npm", "pack", SOURCE_PACKAGE, "--pack-destination", str(work_dir), "--silent"],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    archive = next(pathlib.Path(work_dir).glob("inter-ui-*.tgz"))
    with tarfile.open(archive) as tar:
        members = [m for m in tar.getmembers() if m.name.startswith("package/variable/") and m.isfile()]
        tar.extractall(work_dir, members=members)
    return pathlib.Path(work_dir) / "package" / "variable"


def set_names(font, weight_name, weight, italic):
    style = style_name(weight_name, italic)
    words = spaced(style)
    ribbi = weight_name in ("Regular", "Bold")
    # Legacy family/subfamily pairs allow only Regular/Italic/Bold/Bold Italic.
    legacy_family = FAMILY if ribbi else f"{FAMILY} {weight_name}"
    if ribbi:
        legacy_sub = words
    else:
        legacy_sub = "Italic" if italic else "Regular"
    version = font["head"].fontRevision
    names = {
        1: legacy_family,
        2: legacy_sub,
        3: f"{version:.3f};{PS_FAMILY}-{style}",
        4: f"{FAMILY} {words}",
        6: f"{PS_FAMILY}-{style}",
        16: FAMILY,
        17: words,
    }
    table = font["name"]
    # Drop the variable font's own family and style records before writing ours.
    table.names = [n for n in table.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 25)]
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)

    os2 = font["OS/2"]
    os2.usWeightClass = weight
    selection = os2.fsSelection & ~0b1100001  # clear ITALIC, BOLD, REGULAR
    if italic:
        selection |= 1 << 0
    if weight_name == "Bold":
        selection |= 1 << 5
    if weight_name == "Regular" and not italic:
        selection |= 1 << 6
    os2.fsSelection = selection
    font["head"].macStyle = (1 if weight_name == "Bold" else 0) | (2 if italic else 0)


def make_style(source_path, out_dir, weight_name, weight, italic):
    font = TTFont(source_path)
    font.flavor = None
    font = instancer.instantiateVariableFont(font, {"wght": weight, "opsz": OPTICAL_SIZE})
    # Keep the source's modification date, so that remaking the fonts from the
    # same source gives byte-identical files and no needless diff.
    font.recalcTimestamp = False
    set_names(font, weight_name, weight, italic)

    options = subset.Options()
    options.layout_features = list(options.layout_features) + EXTRA_FEATURES
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables = list(options.drop_tables) + ["STAT"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)

    base = out_dir / f"{PS_FAMILY}-{style_name(weight_name, italic)}"
    for flavor, ext in ((None, "ttf"), ("woff", "woff"), ("woff2", "woff2")):
        font.flavor = flavor
        font.save(f"{base}.{ext}")
    return base.name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", nargs="?", help="directory holding InterVariable(-Italic).woff2")
    parser.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parent.parent / "interface" / "fonts"))
    args = parser.parse_args()

    out_dir = pathlib.Path(args.out)
    out_dir.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="verbolt-fonts-") as work_dir:
        source_dir = pathlib.Path(args.source) if args.source else fetch_sources(work_dir)
        sources = {False: source_dir / "InterVariable.woff2", True: source_dir / "InterVariable-Italic.woff2"}
        for path in sources.values():
            if not path.is_file():
                sys.exit(f"make-fonts: missing source font {path}")
        for italic in (False, True):
            for weight_name, weight in WEIGHTS:
                print(make_style(sources[italic], out_dir, weight_name, weight, italic))


if __name__ == "__main__":
    main()
