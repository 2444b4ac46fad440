"""Writes the faces of one family for the font register's tests, one file each, all under the
family name "Register Order Test" (so one Win32 family): regular (weight 400), bold (700), light
(300), condensed (400, width class 3) and italic (400); each face's "A" is a box as wide as its
weight.

Usage: make_register_fonts.py OUTPUT_FOLDER
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000
FAMILY = "Register Order Test"
# file stem: (style name, weight class, width class, italic)
FACES = {
    "register-regular": ("Regular", 400, 5, False),
    "register-bold": ("Bold", 700, 5, False),
    "register-light": ("Light", 300, 5, False),
    "register-condensed": ("Condensed", 400, 3, False),
    "register-italic": ("Italic", 400, 5, True),
}


def box(left, bottom, right, top):
    pen = TTGlyphPen(None)
    pen.moveTo((left, bottom))
    pen.lineTo((left, top))
    pen.lineTo((right, top))
    pen.lineTo((right, bottom))
    pen.closePath()
    return pen.glyph()


def face(path, style, weight, width, italic):
    order = [".notdef", "A"]
    builder = FontBuilder(EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({0x41: "A"})
    builder.setupGlyf({".notdef": box(100, 0, 500, 700), "A": box(100, 0, 100 + weight, 700)})
    builder.setupHorizontalMetrics({".notdef": (600, 100), "A": (weight + 200, 100)})
    builder.setupHorizontalHeader(ascent=900, descent=-100)
    builder.setupNameTable({"familyName": FAMILY, "styleName": style, "fullName": FAMILY + " " + style,
                            "psName": "RegisterOrderTest-" + style, "uniqueFontIdentifier": "RegisterOrderTest-" + style})
    # fsSelection: italic 0x01, bold 0x20, regular 0x40.
    selection = 0x01 if italic else (0x20 if weight >= 700 else 0x40)
    builder.setupOS2(sTypoAscender=900, sTypoDescender=-100, usWinAscent=900, usWinDescent=100,
                     usWeightClass=weight, usWidthClass=width, fsSelection=selection)
    builder.setupPost(italicAngle=-12 if italic else 0)
    builder.font["head"].macStyle = (0x01 if weight >= 700 else 0) | (0x02 if italic else 0)
    builder.save(path)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for stem, (style, weight, width, italic) in FACES.items():
        face(os.path.join(folder, stem + ".ttf"), style, weight, width, italic)


if __name__ == "__main__":
    main(sys.argv[1])
