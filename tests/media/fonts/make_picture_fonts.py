"""Writes the small fonts of the picture glyph tests, each with one colour glyph "pic" at U+1F600
(1000 units an em, advance 1000; its plain outline is a triangle), and the references they are
checked against:
- picture.png: a 20 x 16 picture of four quadrants (red, green, blue, and white at half alpha);
- cbdt-glyphs.ttf: the picture in CBLC/CBDT (image format 17) in strikes of 10, 20 and 40 pixels
  an em, the one of 20 with the picture and the others with a plain grey square, its top-left
  corner 2 pixels right of the origin and 14 above the baseline;
- sbix-glyphs.ttf: the picture in sbix strikes of 20 (a 'dupe' of glyph "src", which holds the
  picture) and 80 pixels (grey), its bottom-left corner 3 pixels right of the origin and 2 below
  the baseline;
- with --sbix-pictures, after picture.jpg and picture.tiff were made from picture.png (by
  ffmpeg): sbix-jpeg.ttf and sbix-tiff.ttf, each with that picture in one strike of 20 pixels at
  the same place;
- svg-glyphs.ttf: an SVG glyph (svg-glyph.svg without its view box), and svg-glyphs-gzip.ttf the
  same document gzip-compressed; svg-glyph.svg draws the em square above the baseline, for
  rsvg-convert to render as the reference.

Usage: make_picture_fonts.py [--sbix-pictures] OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.BitmapGlyphMetrics import SmallGlyphMetrics
from fontTools.ttLib.tables.C_B_D_T_ import cbdt_bitmap_format_17
from fontTools.ttLib.tables.S_V_G_ import SVGDocument
from fontTools.ttLib.tables.E_B_L_C_ import SbitLineMetrics, Strike, eblc_index_sub_table_1
from fontTools.ttLib.tables._s_b_i_x import table__s_b_i_x
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
from fontTools.ttLib.tables.sbixStrike import Strike as SbixStrike

EM = 1000
ORDER = [".notdef", "pic", "src"]


def png(width, height, pixel):
    """A straight-alpha RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def quadrants(x, y):
    if y < 8:
        return (255, 0, 0, 255) if x < 10 else (0, 255, 0, 255)
    return (0, 0, 255, 255) if x < 10 else (255, 255, 255, 128)


PICTURE = png(20, 16, quadrants)


def grey(size):
    return png(size, size, lambda x, y: (128, 128, 128, 255))


def base_font():
    pen = TTGlyphPen(None)
    for point in [(100, 0), (500, 800), (900, 0)]:
        (pen.lineTo if pen.points else pen.moveTo)(point)
    pen.closePath()
    triangle = pen.glyph()
    builder = FontBuilder(EM, isTTF=True)
    builder.setupGlyphOrder(ORDER)
    builder.setupCharacterMap({0x1F600: "pic"})
    builder.setupGlyf({name: triangle for name in ORDER})
    builder.setupHorizontalMetrics({name: (EM, 100) for name in ORDER})
    builder.setupHorizontalHeader(ascent=900, descent=-100)
    builder.setupOS2(sTypoAscender=900, sTypoDescender=-100, usWinAscent=900, usWinDescent=100)
    builder.setupPost()
    return builder


def name(builder, family):
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})


def line_metrics(ppem):
    metrics = SbitLineMetrics()
    values = dict(ascender=ppem, descender=0, widthMax=ppem * 2, caretSlopeNumerator=0, caretSlopeDenominator=0,
                  caretOffset=0, minOriginSB=0, minAdvanceSB=0, maxBeforeBL=0, minAfterBL=0, pad1=0, pad2=0)
    for key, value in values.items():
        setattr(metrics, key, value)
    return metrics


def cbdt_font(path):
    builder = base_font()
    name(builder, "Picture Glyph CBDT")
    font = builder.font
    cblc, cbdt = newTable("CBLC"), newTable("CBDT")
    cblc.version = cbdt.version = 3.0
    cblc.strikes, cbdt.strikeData = [], []
    for ppem in (10, 20, 40):
        picture, width, height = (PICTURE, 20, 16) if ppem == 20 else (grey(ppem), ppem, ppem)
        strike = Strike()
        size = strike.bitmapSizeTable
        size.hori, size.vert = line_metrics(ppem), line_metrics(ppem)
        size.colorRef, size.startGlyphIndex, size.endGlyphIndex = 0, 1, 1
        size.ppemX = size.ppemY = ppem
        size.bitDepth, size.flags = 32, 1
        index = eblc_index_sub_table_1(None, font)
        index.indexFormat, index.imageFormat = 1, 17
        index.firstGlyphIndex = index.lastGlyphIndex = 1
        index.names = ["pic"]
        strike.indexSubTables = [index]
        cblc.strikes.append(strike)
        glyph = cbdt_bitmap_format_17(None, font)
        glyph.metrics = SmallGlyphMetrics()
        glyph.metrics.width, glyph.metrics.height = width, height
        glyph.metrics.BearingX, glyph.metrics.BearingY = 2 * ppem // 20, 14 * ppem // 20
        glyph.metrics.Advance = ppem
        glyph.imageData = picture
        cbdt.strikeData.append({"pic": glyph})
    font["CBDT"], font["CBLC"] = cbdt, cblc
    builder.save(path)


def sbix_font(path):
    builder = base_font()
    name(builder, "Picture Glyph sbix")
    sbix = table__s_b_i_x()
    for ppem in (20, 80):
        strike = SbixStrike(ppem=ppem, resolution=72)
        if ppem == 20:
            strike.glyphs["src"] = SbixGlyph(glyphName="src", graphicType="png ", originOffsetX=3, originOffsetY=-2,
                                             imageData=PICTURE)
            strike.glyphs["pic"] = SbixGlyph(glyphName="pic", graphicType="dupe", imageData=struct.pack(">H", 2))
        else:
            strike.glyphs["pic"] = SbixGlyph(glyphName="pic", graphicType="png ", originOffsetX=12, originOffsetY=-8,
                                             imageData=grey(80))
        sbix.strikes[ppem] = strike
    builder.font["sbix"] = sbix
    builder.save(path)


# The glyph in font units, y down from the baseline: a red square with a blue circle, and a green
# bar below the baseline; the em square above the baseline is x 0..1000, y -1000..0.
GLYPH = ('<rect x="100" y="-900" width="800" height="800" fill="#ff0000"/>'
         '<circle cx="500" cy="-500" r="250" fill="#0000ff"/>'
         '<rect x="100" y="-60" width="800" height="60" fill-opacity="0.5" fill="#00ff00"/>')


def sbix_picture_font(path, graphic_type, picture):
    builder = base_font()
    name(builder, "Picture Glyph sbix " + graphic_type.strip())
    sbix = table__s_b_i_x()
    strike = SbixStrike(ppem=20, resolution=72)
    strike.glyphs["pic"] = SbixGlyph(glyphName="pic", graphicType=graphic_type, originOffsetX=3, originOffsetY=-2,
                                     imageData=picture)
    sbix.strikes[20] = strike
    builder.font["sbix"] = sbix
    builder.save(path)


def svg_font(path, compress):
    builder = base_font()
    name(builder, "Picture Glyph SVG")
    document = ('<svg xmlns="http://www.w3.org/2000/svg"><defs><linearGradient id="unused"/></defs>'
                '<g id="glyph2"><rect width="1000" height="1000" fill="#ffff00"/></g>'
                '<g id="glyph1">' + GLYPH + '</g></svg>')
    svg = newTable("SVG ")
    svg.docList = [SVGDocument(document, 1, 2, compress)]
    builder.font["SVG "] = svg
    builder.save(path)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    if len(sys.argv) > 2:
        for graphic_type, picture, font in (("jpg ", "picture.jpg", "sbix-jpeg.ttf"),
                                            ("tiff", "picture.tiff", "sbix-tiff.ttf")):
            with open(os.path.join(folder, picture), "rb") as source:
                sbix_picture_font(os.path.join(folder, font), graphic_type, source.read())
        return
    with open(os.path.join(folder, "picture.png"), "wb") as out:
        out.write(PICTURE)
    with open(os.path.join(folder, "svg-glyph.svg"), "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -1000 1000 1000">' + GLYPH + '</svg>')
    cbdt_font(os.path.join(folder, "cbdt-glyphs.ttf"))
    sbix_font(os.path.join(folder, "sbix-glyphs.ttf"))
    svg_font(os.path.join(folder, "svg-glyphs.ttf"), False)
    svg_font(os.path.join(folder, "svg-glyphs-gzip.ttf"), True)


if __name__ == "__main__":
    main(sys.argv[-1])
