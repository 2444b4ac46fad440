#!/usr/bin/env python3
"""Draws the program's 32 x 32 icons (resources 133-160) into data/icons as PNG files.

Every picture is made of a few shapes painted in order with 4 x 4 supersampling. Run it again
after changing a picture and commit the files it writes.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4


def rect(l, t, r, b):
    return lambda x, y: l <= x < r and t <= y < b


def disk(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def ring(cx, cy, outer, inner, start=0.0, end=360.0):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if not inner * inner <= d <= outer * outer:
            return False
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360.0
        return start <= angle <= end if start <= end else angle >= start or angle <= end
    return inside


def line(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        length = dx * dx + dy * dy
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= width * width / 4
    return inside


def polygon(*points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def either(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def render(layers):
    pixels = bytearray(SIZE * SIZE * 4)
    for py in range(SIZE):
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    cr = cg = cb = ca = 0.0
                    for color, shape in layers:
                        if shape(x, y):
                            sa = color[3] / 255.0
                            na = sa + ca * (1 - sa)
                            cr = (color[0] * sa + cr * ca * (1 - sa)) / na
                            cg = (color[1] * sa + cg * ca * (1 - sa)) / na
                            cb = (color[2] * sa + cb * ca * (1 - sa)) / na
                            ca = na
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            n = SAMPLES * SAMPLES
            offset = (py * SIZE + px) * 4
            if a > 0:
                pixels[offset:offset + 4] = bytes(
                    [round(r / a), round(g / a), round(b / a), round(a / n * 255)])
    return pixels


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(pixels[y * SIZE * 4:(y + 1) * SIZE * 4]) for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


WHITE = (240, 240, 240, 255)
GREY = (128, 128, 128, 255)
GREEN = (70, 200, 90, 255)
BLACK = (16, 16, 16, 255)


def camera(color):
    return [(color, rect(4, 13, 21, 26)), (color, polygon((21, 19.5), (28, 14), (28, 25))),
            (color, ring(8.5, 8.5, 4.5, 2.2)), (color, ring(16.5, 8.5, 4.5, 2.2))]


def square_arrow(up):
    tip, base = (7, 19) if up else (25, 13)
    return [(BLACK, rect(2, 2, 30, 30)), (WHITE, polygon((16, tip), (8, base + (0 if up else 0)), (24, base))),
            (WHITE, rect(13, 17, 19, 25) if up else rect(13, 7, 19, 15))]


def padlock(color, open_):
    shackle = ring(16, 12, 8, 5, 180, 360)
    legs = [rect(8, 12, 11, 16), rect(21, 12, 24, 16 if not open_ else 13)]
    if open_:
        shackle = ring(16, 8, 8, 5, 180, 360)
        legs = [rect(8, 8, 11, 16), rect(21, 8, 24, 10)]
    return [(color, shackle)] + [(color, leg) for leg in legs] + [
        (color, rect(5, 15, 27, 29)), (BLACK, disk(16, 21, 2)), (BLACK, rect(15, 21, 17, 26))]


def scissors(color):
    dots = [rect(x, 2, x + 2, 4) for x in range(2, 30, 4)] + [rect(x, 28, x + 2, 30) for x in range(2, 30, 4)]
    dots += [rect(2, y, 4, y + 2) for y in range(6, 28, 4)] + [rect(28, y, 30, y + 2) for y in range(6, 28, 4)]
    return [(color, either(*dots)), (color, ring(11, 21, 4, 2)), (color, ring(21, 21, 4, 2)),
            (color, line(13, 18, 21, 7, 2.5)), (color, line(19, 18, 11, 7, 2.5))]


def chain(color):
    return [(color, line(8, 24, 15, 17, 7)), (BLACK, line(8, 24, 15, 17, 3)),
            (color, line(17, 15, 24, 8, 7)), (BLACK, line(17, 15, 24, 8, 3)),
            (color, line(13, 19, 19, 13, 2.5))]


def gear():
    teeth = [line(16 + 9 * math.cos(a), 16 + 9 * math.sin(a), 16 + 13.5 * math.cos(a), 16 + 13.5 * math.sin(a), 5)
             for a in (i * math.pi / 4 for i in range(8))]
    return [(GREY, either(disk(16, 16, 10), *teeth)), (BLACK, disk(16, 16, 4))]


def sparkle(cx, cy, size):
    return polygon((cx, cy - size), (cx + size / 4, cy - size / 4), (cx + size, cy), (cx + size / 4, cy + size / 4),
                   (cx, cy + size), (cx - size / 4, cy + size / 4), (cx - size, cy), (cx - size / 4, cy - size / 4))


def clock():
    return [(WHITE, disk(16, 16, 13)), (BLACK, ring(16, 16, 13, 11)), (BLACK, line(16, 16, 16, 7, 2.5)),
            (BLACK, line(16, 16, 22, 19, 2.5))]


ICONS = {
    133: square_arrow(True),
    134: square_arrow(False),
    136: camera(GREEN),
    137: camera(GREY),
    138: camera(WHITE),
    141: [(WHITE, ring(16, 16, 11, 7.5, 200, 340)), (WHITE, polygon((27, 12), (29, 20), (22, 17))),
          (WHITE, ring(16, 16, 11, 7.5, 20, 160)), (WHITE, polygon((5, 20), (3, 12), (10, 15)))],
    142: [(WHITE, rect(4, 12, 10, 20)), (WHITE, polygon((9, 12), (17, 5), (17, 27), (9, 20))),
          (WHITE, ring(17, 16, 7, 5, 300, 60)), (WHITE, ring(17, 16, 12, 10, 300, 60))],
    144: padlock((230, 190, 60, 255), False),
    145: padlock(GREY, True),
    147: scissors(WHITE),
    148: scissors(GREY),
    149: [(WHITE, ring(13, 13, 10, 7.5)), (WHITE, line(20, 20, 28, 28, 5)), (WHITE, line(13, 8.5, 13, 17.5, 2.5)),
          (WHITE, line(8.5, 13, 17.5, 13, 2.5))],
    150: [(BLACK, rect(6, 2, 26, 30)), (GREY, rect(10, 5, 22, 15)), (GREY, rect(10, 17, 22, 27))]
    + [(WHITE, rect(7, y, 9, y + 2)) for y in range(3, 29, 4)] + [(WHITE, rect(23, y, 25, y + 2)) for y in range(3, 29, 4)],
    151: [(WHITE, rect(2, 5, 30, 27)), ((110, 170, 230, 255), rect(4, 7, 28, 25)),
          ((250, 210, 60, 255), disk(22, 12, 3)), ((60, 140, 70, 255), polygon((4, 25), (12, 13), (18, 21), (21, 17), (28, 25)))],
    152: chain(WHITE),
    153: chain(GREY),
    154: gear(),
    155: [((250, 220, 80, 255), sparkle(13, 17, 10)), ((250, 220, 80, 255), sparkle(24, 8, 5)),
          ((250, 220, 80, 255), sparkle(25, 25, 4))],
    156: [(WHITE, rect(5, 4, 27, 9)), (WHITE, rect(13, 4, 19, 28))],
    157: [(WHITE, line(6, 26, 19, 13, 3.5)), (WHITE, line(17, 11, 22, 16, 4)), (WHITE, disk(23.5, 8.5, 5)),
          ((60, 150, 230, 255), disk(5.5, 26.5, 2.5))],
    159: clock(),
    160: [((230, 40, 40, 200), disk(16, 11, 8)), ((40, 200, 60, 200), disk(11, 20, 8)),
          ((50, 90, 240, 200), disk(21, 20, 8))],
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "icons")
    os.makedirs(folder, exist_ok=True)
    for number, layers in ICONS.items():
        with open(os.path.join(folder, f"{number}.png"), "wb") as file:
            file.write(png(render(layers)))


if __name__ == "__main__":
    main()
