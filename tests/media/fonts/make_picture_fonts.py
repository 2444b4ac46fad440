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
  rsvg-convert to render as the reference;
- svg-palette-glyphs.ttf: an SVG glyph whose colours are palette variables, with two CPAL
  palettes, and svg-palette-glyph.svg, the same drawing with the colours they stand for (from the
  first palette, else the fallback, else the parent's);
- bgra-glyphs.ttf: uncompressed premultiplied B, G, R, A bitmaps in CBLC/CBDT, a glyph for each
  image format and index subtable format (BGRA_SUBTABLES, U+1F600 on), in a strike of 20 pixels an
  em of 32 bits a pixel, with "pic" also in a strike of 30 of 8 bits a pixel (no colour) and one
  of 40 (grey); bgra-NAME.bgra holds the rows written for each glyph of the strike of 20.

Usage: make_picture_fonts.py [--sbix-pictures] OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.BitmapGlyphMetrics import BigGlyphMetrics, SmallGlyphMetrics
from fontTools.ttLib.tables.C_B_D_T_ import cbdt_bitmap_format_17
from fontTools.ttLib.tables.E_B_D_T_ import (ebdt_bitmap_format_1, ebdt_bitmap_format_2, ebdt_bitmap_format_5,
                                             ebdt_bitmap_format_6, ebdt_bitmap_format_7)
from fontTools.ttLib.tables.S_V_G_ import SVGDocument
from fontTools.ttLib.tables.E_B_L_C_ import (SbitLineMetrics, Strike, eblc_index_sub_table_1, eblc_index_sub_table_2,
                                             eblc_index_sub_table_3, eblc_index_sub_table_4, eblc_index_sub_table_5)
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


def base_font(order=ORDER, cmap=None):
    pen = TTGlyphPen(None)
    for point in [(100, 0), (500, 800), (900, 0)]:
        (pen.lineTo if pen.points else pen.moveTo)(point)
    pen.closePath()
    triangle = pen.glyph()
    builder = FontBuilder(EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap or {0x1F600: "pic"})
    builder.setupGlyf({name: triangle for name in order})
    builder.setupHorizontalMetrics({name: (EM, 100) for name in order})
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


def bitmap_size(strike, ppem, bit_depth, first, last):
    size = strike.bitmapSizeTable
    size.hori, size.vert = line_metrics(ppem), line_metrics(ppem)
    size.colorRef, size.startGlyphIndex, size.endGlyphIndex = 0, first, last
    size.ppemX = size.ppemY = ppem
    size.bitDepth, size.flags = bit_depth, 1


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
        bitmap_size(strike, ppem, 32, 1, 1)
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

# The uncompressed glyphs of bgra-glyphs.ttf by index subtable: its format, the CBDT image
# format, and each glyph's name, width, height, bearing x and y. The glyphs of a subtable of
# format 2 or 5 share one size and the metrics in the index; "plain", between the last two, lies
# in the range of their subtable but is not in it.
BGRA_SUBTABLES = [(1, 1, [("pic", 12, 10, 2, 14)]), (3, 2, [("f2", 9, 7, 1, 10)]),
                  (2, 5, [("f5a", 8, 8, 3, 12), ("f5b", 8, 8, 3, 12)]), (4, 6, [("f6", 10, 12, -1, 15)]),
                  (1, 7, [("f7", 7, 9, 0, 9)]), (5, 5, [("f5c", 6, 6, 4, 8), ("f5d", 6, 6, 4, 8)])]
BGRA_ORDER = [".notdef", "pic", "f2", "f5a", "f5b", "f6", "f7", "f5c", "plain", "f5d"]
BGRA_FORMATS = {1: ebdt_bitmap_format_1, 2: ebdt_bitmap_format_2, 5: ebdt_bitmap_format_5, 6: ebdt_bitmap_format_6,
                7: ebdt_bitmap_format_7}
BGRA_INDEXES = {1: eblc_index_sub_table_1, 2: eblc_index_sub_table_2, 3: eblc_index_sub_table_3,
                4: eblc_index_sub_table_4, 5: eblc_index_sub_table_5}


def bgra_rows(seed, width, height):
    """Premultiplied B, G, R, A rows of a pattern of colours and alphas; with seed 0 the first
    pixel has red and blue above its alpha, which no premultiplied colour can have."""
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            alpha = (0, 64, 128, 255)[(x + 2 * y + seed) % 4]
            red, green, blue = (x * 40 + seed * 30) % 256, (y * 50 + seed * 70) % 256, ((x ^ y) * 30 + seed * 11) % 256
            rows += bytes((channel * alpha + 127) // 255 for channel in (blue, green, red)) + bytes([alpha])
    if seed == 0:
        rows[0:4] = bytes([200, 10, 255, 100])
    return bytes(rows)


def big_metrics(width, height, x, y):
    metrics = BigGlyphMetrics()
    metrics.width, metrics.height = width, height
    metrics.horiBearingX, metrics.horiBearingY, metrics.horiAdvance = x, y, 20
    metrics.vertBearingX, metrics.vertBearingY, metrics.vertAdvance = 0, 0, 20
    return metrics


def bgra_glyph(image_format, font, width, height, x, y, rows):
    glyph = BGRA_FORMATS[image_format](None, font)
    if image_format in (1, 2):
        glyph.metrics = SmallGlyphMetrics()
        glyph.metrics.width, glyph.metrics.height = width, height
        glyph.metrics.BearingX, glyph.metrics.BearingY, glyph.metrics.Advance = x, y, 20
    elif image_format in (6, 7):
        glyph.metrics = big_metrics(width, height, x, y)
    glyph.imageData = rows
    return glyph


def bgra_index(font, index_format, image_format, names):
    index = BGRA_INDEXES[index_format](None, font)
    index.indexFormat, index.imageFormat, index.names = index_format, image_format, names
    return index


def bgra_font(folder):
    builder = base_font(BGRA_ORDER, {0x1F600 + i: name for i, name in enumerate(BGRA_ORDER[1:])})
    name(builder, "Picture Glyph BGRA")
    font = builder.font
    cblc, cbdt = newTable("CBLC"), newTable("CBDT")
    cblc.version = cbdt.version = 3.0
    strike, glyphs = Strike(), {}
    bitmap_size(strike, 20, 32, 1, len(BGRA_ORDER) - 1)
    for index_format, image_format, entries in BGRA_SUBTABLES:
        index = bgra_index(font, index_format, image_format, [entry[0] for entry in entries])
        for glyph_name, width, height, x, y in entries:
            if index_format in (2, 5):
                index.imageSize, index.metrics = width * height * 4, big_metrics(width, height, x, y)
            rows = bgra_rows(BGRA_ORDER.index(glyph_name) - 1, width, height)
            glyphs[glyph_name] = bgra_glyph(image_format, font, width, height, x, y, rows)
            with open(os.path.join(folder, "bgra-" + glyph_name + ".bgra"), "wb") as out:
                out.write(rows)
        strike.indexSubTables.append(index)
    # "pic" in grey levels (no colour), then in grey.
    grey_strike, large_strike = Strike(), Strike()
    bitmap_size(grey_strike, 30, 8, 1, 1)
    bitmap_size(large_strike, 40, 32, 1, 1)
    grey_strike.indexSubTables = [bgra_index(font, 1, 1, ["pic"])]
    large_strike.indexSubTables = [bgra_index(font, 1, 1, ["pic"])]
    cblc.strikes = [strike, grey_strike, large_strike]
    cbdt.strikeData = [glyphs, {"pic": bgra_glyph(1, font, 15, 15, 3, 21, bytes([128]) * 15 * 15)},
                       {"pic": bgra_glyph(1, font, 20, 20, 4, 28, bytes([128, 128, 128, 255]) * 20 * 20)}]
    font["CBDT"], font["CBLC"] = cbdt, cblc
    builder.save(os.path.join(folder, "bgra-glyphs.ttf"))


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


# The palette glyph's shapes (font units, as GLYPH; the rectangles' edges on whole pixels at 64
# pixels an em), each with its colour as palette variables and as the colour they stand for. The
# first palette is orange, blue at half alpha and green, the second all magenta; the group's olive
# is what a value that cannot be computed inherits.
PALETTES = [[(1, 128 / 255, 0, 1), (0, 0, 1, 128 / 255), (0, 160 / 255, 0, 1)], [(1, 0, 1, 1)] * 3]
PALETTE_SHAPES = [
    ('<rect x="93.75" y="-906.25" width="812.5" height="812.5" {}/>', 'fill="var(--color0, #00ff00)"',
     'fill="#ff8000"'),
    ('<circle cx="500" cy="-500" r="250" {}/>', 'style="stroke:none; fill: var( --color1 ,#ff0000)"',
     'fill="#0000ff" fill-opacity="' + str(128 / 255) + '"'),
    ('<rect x="93.75" y="-62.5" width="812.5" height="62.5" {}/>', 'fill="var(--color7, #00ffff)"', 'fill="#00ffff"'),
    ('<rect x="156.25" y="-312.5" width="156.25" height="156.25" {}/>', 'fill="#0000ff" style="fill:var(--color9)"',
     ''),
    ('<rect x="687.5" y="-312.5" width="156.25" height="156.25" {}/>', 'fill="var(--color5, var(--color2, red))"',
     'fill="#00a000"'),
]


def palette_glyph(resolved):
    return "".join(shape.format(colour if resolved else variables) for shape, variables, colour in PALETTE_SHAPES)


def svg_palette_font(folder):
    builder = base_font()
    name(builder, "Picture Glyph SVG Palette")
    builder.setupCPAL(PALETTES)
    document = ('<svg xmlns="http://www.w3.org/2000/svg"><g id="glyph1" fill="#808000">' + palette_glyph(False) +
                '</g></svg>')
    svg = newTable("SVG ")
    svg.docList = [SVGDocument(document, 1, 1, False)]
    builder.font["SVG "] = svg
    builder.save(os.path.join(folder, "svg-palette-glyphs.ttf"))
    with open(os.path.join(folder, "svg-palette-glyph.svg"), "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -1000 1000 1000"><g fill="#808000">' +
                  palette_glyph(True) + '</g></svg>')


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
    svg_palette_font(folder)
    bgra_font(folder)


if __name__ == "__main__":
    main(sys.argv[-1])
