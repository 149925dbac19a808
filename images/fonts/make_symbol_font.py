#!/usr/bin/python3
"""Builds the small symbol font "Wingdings" that the image editor's symbols use.

The editor addresses its symbols by the code points of the classic symbol font
(letters, a few Latin-1 positions and the control range 0x81-0x8A) and by the
private-use twins U+F0xx of the same positions. Debian ships no font with such
a mapping, so this script takes glyphs of like meaning from DejaVu Sans and
puts each at both of its positions. DejaVu's licence allows derived fonts as
long as they carry another name, which they do here.

usage: make_symbol_font.py DejaVuSans.ttf OUT.ttf
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, cmap_format_12

# position in the symbol font -> code point of the DejaVu glyph drawn there
SYMBOLS = {
    0x20: 0x0020,  # space
    ord("E"): 0x261C,  # hand pointing left
    ord("F"): 0x261E,  # hand pointing right
    ord("G"): 0x261D,  # hand pointing up
    ord("H"): 0x261F,  # hand pointing down
    ord("J"): 0x263A,  # smiling face
    ord("K"): 0x2639,  # frowning face (the neutral one has no DejaVu glyph)
    ord("L"): 0x2639,  # frowning face
    ord("P"): 0x2691,  # flag
    ord("z"): 0x2318,  # place-of-interest sign
    0xB1: 0x2295,  # circled plus, a target mark
    0xB4: 0x26A0,  # warning sign
    0xFB: 0x2717,  # ballot x
    0xFC: 0x2714,  # heavy check mark
}
for n in range(10):  # circled digits one to ten
    SYMBOLS[0x81 + n] = 0x2460 + n

NAME = "Wingdings"


def main(source, target):
    font = TTFont(source)
    best = font.getBestCmap()
    glyphs = {pos: best[cp] for pos, cp in SYMBOLS.items()}

    options = subset.Options()
    options.layout_features = []
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.notdef_outline = True
    options.recalc_bounds = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=sorted(set(glyphs.values())))
    subsetter.subset(font)

    mapping = {}
    for pos, glyph in glyphs.items():
        mapping[pos] = glyph
        mapping[0xF000 + pos] = glyph
    tables = []
    for platform, encoding in ((0, 3), (3, 1)):
        table = cmap_format_4(4)
        table.platformID, table.platEncID, table.language = platform, encoding, 0
        table.cmap = dict(mapping)
        tables.append(table)
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = tables
    font["cmap"] = cmap

    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 4, 16, 21):
            names.setName(NAME, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 2:
            names.setName("Regular", 2, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 3:
            names.setName(NAME + " (kvxdesk symbol subset)", 3, record.platformID,
                          record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(NAME, 6, record.platformID, record.platEncID, record.langID)
    names.names = [r for r in names.names if r.nameID not in (16, 17)]
    font["OS/2"].usFirstCharIndex = min(mapping)
    font["OS/2"].usLastCharIndex = min(max(mapping), 0xFFFF)
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
