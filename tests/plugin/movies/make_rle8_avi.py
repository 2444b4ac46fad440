"""Writes an AVI of RLE8 pictures (BI_RLE8, Microsoft's run-length coding) from raw 8-bit
pictures ffmpeg made (-pix_fmt pal8 -f rawvideo: each picture's indices, top row first, then its
256-entry palette): a key frame, then delta frames that skip the pixels that stay. The build
decodes it with ffmpeg for the reference the tests compare the system's decoder with.

    make_rle8_avi.py WIDTH HEIGHT RATE PICTURES.pal8 OUT.avi
"""

import struct
import sys


def encode_run(row, start, end, out):
    """Codes row[start:end]: repeats as runs, the rest in absolute mode."""
    x = start
    while x < end:
        run = 1
        while x + run < end and run < 255 and row[x + run] == row[x]:
            run += 1
        if run >= 2:
            out += bytes([run, row[x]])
            x += run
            continue
        # Absolute mode up to the next repeat: at least three pixels, padded to a word.
        stop = x + 1
        while stop < end and stop - x < 255 and not (stop + 1 < end and row[stop] == row[stop + 1]):
            stop += 1
        count = stop - x
        if count < 3:
            for pixel in row[x:stop]:
                out += bytes([1, pixel])
        else:
            out += bytes([0, count]) + bytes(row[x:stop])
            if count % 2:
                out += b"\0"
        x = stop


def encode_picture(rows, previous):
    """Bottom row first. Against a previous picture, pixels that stay are skipped."""
    width = len(rows[0])
    out = bytearray()
    pending_rows = 0
    for y in range(len(rows) - 1, -1, -1):
        row = rows[y]
        if previous is not None and previous[y] == row:
            pending_rows += 1
            continue
        while pending_rows > 0:
            # The next row down in the picture is the next coded line: end the line.
            out += b"\0\0"
            pending_rows -= 1
        x = 0
        while x < width:
            if previous is not None:
                stay = x
                while stay < width and previous[y][stay] == row[stay]:
                    stay += 1
                if stay == width:
                    break
                if stay - x >= 4:
                    out += bytes([0, 2, stay - x, 0])
                    x = stay
                    continue
            end = x + 1
            if previous is not None:
                while end < width and previous[y][end] != row[end]:
                    end += 1
                # Short stretches that stay are coded with the changed ones.
                while end < width:
                    stay = end
                    while stay < width and previous[y][stay] == row[stay]:
                        stay += 1
                    if stay - end >= 4 or stay == width:
                        break
                    end = stay
                    while end < width and previous[y][end] != row[end]:
                        end += 1
            else:
                end = width
            encode_run(row, x, end, out)
            x = end
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def chunk(code, data):
    padded = data + (b"\0" if len(data) % 2 else b"")
    return code + struct.pack("<I", len(data)) + padded


def riff_list(kind, code, body):
    return kind + struct.pack("<I", len(body) + 4) + code + body


def main():
    width, height, rate = (int(v) for v in sys.argv[1:4])
    source, target = sys.argv[4], sys.argv[5]
    data = open(source, "rb").read()
    picture_bytes = width * height + 1024
    count = len(data) // picture_bytes
    palette = data[width * height : picture_bytes]
    pictures = []
    for i in range(count):
        at = i * picture_bytes
        if data[at + width * height : at + picture_bytes] != palette:
            sys.exit("the pictures do not share their palette")
        pictures.append([data[at + y * width : at + (y + 1) * width] for y in range(height)])

    frames = []
    previous = None
    for rows in pictures:
        frames.append((previous is None, encode_picture(rows, previous)))
        previous = rows

    # The palette as RGBQUADs: ffmpeg's entries are B, G, R, A; the fourth byte is reserved.
    quads = b"".join(palette[i : i + 3] + b"\0" for i in range(0, 1024, 4))
    format_ = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, 0, 0, 0, 256, 0) + quads
    largest = max(len(f) for _, f in frames)
    strh = struct.pack(
        "<4s4sIHHIIIIIIIIhhhh", b"vids", b"mrle", 0, 0, 0, 0, 1, rate, 0, count, largest, 0xFFFFFFFF, 0,
        0, 0, width, height,
    )
    strl = riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", format_))
    avih = struct.pack(
        "<IIIIIIIIII4I", 1000000 // rate, 0, 0, 0x10, count, 0, 1, largest, width, height, 0, 0, 0, 0
    )
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) + strl)
    movi_body = b""
    index = b""
    for key, frame in frames:
        offset = 4 + len(movi_body)
        code = b"00db" if key else b"00dc"
        movi_body += chunk(code, frame)
        index += code + struct.pack("<III", 0x10 if key else 0, offset, len(frame))
    movi = riff_list(b"LIST", b"movi", movi_body)
    body = hdrl + movi + chunk(b"idx1", index)
    with open(target, "wb") as out:
        out.write(riff_list(b"RIFF", b"AVI ", body))


main()
