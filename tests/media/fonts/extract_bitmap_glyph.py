"""Writes the picture a bitmap colour font (CBDT) holds for one character, as the font stores it:
the reference of the glyph test with the system's colour emoji font.

Usage: extract_bitmap_glyph.py FONT.ttf CODEPOINT OUTPUT.png
"""
import sys

from fontTools.ttLib import TTFont


def main(font_path, code, output):
    font = TTFont(font_path)
    name = font.getBestCmap()[int(code, 0)]
    for strike in font["CBDT"].strikeData:
        if name in strike:
            with open(output, "wb") as out:
                out.write(strike[name].imageData)
            return
    sys.exit(f"{font_path} has no bitmap for {code}")


if __name__ == "__main__":
    main(*sys.argv[1:])
