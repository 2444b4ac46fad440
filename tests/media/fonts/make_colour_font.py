"""Writes the small colour font of the glyph tests: U+1F600 is a colour glyph of three layers
(a red square, a blue square inside it, and a bar along the baseline in the text's own colour);
its plain outline, what a renderer without colour draws, is a triangle. "A" is a plain square.

Usage: make_colour_font.py OUTPUT.ttf
"""
import sys

from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000


def polygon(points):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()
    return pen.glyph()


def box(left, bottom, right, top):
    return polygon([(left, bottom), (left, top), (right, top), (right, bottom)])


def main(output):
    order = [".notdef", "A", "smile", "red", "blue", "bar"]
    glyphs = {
        ".notdef": box(100, 0, 500, 700),
        "A": box(100, 0, 900, 800),
        "smile": polygon([(100, 0), (500, 800), (900, 0)]),
        "red": box(100, 100, 900, 900),
        "blue": box(300, 300, 700, 700),
        "bar": box(100, 0, 900, 60),
    }
    builder = FontBuilder(EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({0x41: "A", 0x1F600: "smile"})
    builder.setupGlyf(glyphs)
    # The left side bearing is each outline's left edge, as renderers expect.
    left = {name: 300 if name == "blue" else 100 for name in order}
    builder.setupHorizontalMetrics({name: (EM, left[name]) for name in order})
    builder.setupHorizontalHeader(ascent=900, descent=-100)
    builder.setupNameTable({"familyName": "Colour Glyph Test", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=900, sTypoDescender=-100, usWinAscent=900, usWinDescent=100)
    builder.setupPost()
    builder.font["COLR"] = buildCOLR({"smile": [("red", 0), ("blue", 1), ("bar", 0xFFFF)]}, version=0)
    builder.font["CPAL"] = buildCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    builder.save(output)


if __name__ == "__main__":
    main(sys.argv[1])
