/*
 * Reads the headers of uncompressed 24- and 32-bit BMP and TGA files into a StoredPicture. The
 * result holds either a refusal reason or the picture's geometry, and the parse checks that every
 * row lies inside the file. The remaining functions work on pixel rows once they are read.
 * flipRows reverses row order in place, convertTgaRows writes TGA rows top-down at 4 bytes per
 * pixel, and makeOpaqueWhenAlphaIsZero sets alpha to 255 only when every pixel's alpha is 0.
 */
#include "media/BitmapFileParse.h"

#include "media/ImageLimits.h"

#include <algorithm>
#include <cstring>

namespace Media {

namespace {

constexpr size_t bmpHeaderBytes = 14 + 40;
constexpr size_t tgaHeaderBytes = 18;

// A picture with only its refusal reason set.
StoredPicture refuse(const char* reason)
{
    StoredPicture picture;
    picture.refusal = reason;
    return picture;
}

// The rows must lie inside the file: a short file would otherwise give a half-filled picture.
StoredPicture checkPlacement(StoredPicture picture, ByteSource& source)
{
    if (!isImageSizeAllowed(picture.width, picture.height)) {
        return refuse("image size not supported.");
    }
    picture.pictureBytes = uint64_t(picture.rowBytes) * picture.height;
    // Compared against the size remaining after the offset, so the offset and the byte count are
    // never added and cannot wrap.
    if (picture.pixelOffset > source.getSize() || picture.pictureBytes > source.getSize() - picture.pixelOffset) {
        return refuse("pixel data past the end of the file.");
    }
    return picture;
}

} // namespace

StoredPicture parseBmpFile(ByteSource& source)
{
    uint8_t header[bmpHeaderBytes];
    if (!source.readExact(0, header, sizeof(header))) {
        return refuse("file too short.");
    }
    const uint8_t* info = header + 14;
    const int32_t width = int32_t(readLe32(info + 4));
    const int32_t height = int32_t(readLe32(info + 8));
    const uint16_t bitCount = readLe16(info + 14);
    // Requires BM, a 40-byte info header and compression 0.
    if (header[0] != 'B' || header[1] != 'M' || readLe32(info) != 40 || readLe32(info + 16) != 0 ||
        (bitCount != 24 && bitCount != 32)) {
        return refuse("not an uncompressed 24 or 32-bit bitmap.");
    }
    // A negative height means rows stored top-down; INT32_MIN is refused because it cannot be
    // negated.
    if (width <= 0 || height == 0 || height == INT32_MIN) {
        return refuse("image size not supported.");
    }
    StoredPicture picture;
    picture.bitCount = bitCount;
    picture.width = uint32_t(width);
    picture.height = uint32_t(height < 0 ? -height : height);
    picture.topDown = height < 0;
    picture.pixelOffset = readLe32(header + 10);
    // Rows are padded to 4 bytes: 3 pixels at 24 bits give 12.
    picture.rowBytes = uint32_t((uint64_t(picture.width) * bitCount + 31) / 32 * 4);
    return checkPlacement(picture, source);
}

StoredPicture parseTgaFile(ByteSource& source)
{
    uint8_t header[tgaHeaderBytes];
    if (!source.readExact(0, header, sizeof(header))) {
        return refuse("file too short.");
    }
    const uint8_t depth = header[16];
    const uint8_t descriptor = header[17];
    // Only image type 2 is read; descriptor bit 0x10 (right-to-left pixels) is refused, and bit
    // 0x20 means top-down rows.
    if (header[2] != 2 || (depth != 24 && depth != 32) || (descriptor & 0x10) != 0) {
        return refuse("not an uncompressed 24 or 32-bit true-colour picture.");
    }
    StoredPicture picture;
    picture.bitCount = depth;
    picture.width = readLe16(header + 12);
    picture.height = readLe16(header + 14);
    picture.topDown = (descriptor & 0x20) != 0;
    // A colour map of a true-colour picture sits between the image ID and the pixels.
    const uint64_t colorMapBytes = header[1] == 1 ? uint64_t(readLe16(header + 5)) * ((header[7] + 7u) / 8u) : 0;
    picture.pixelOffset = tgaHeaderBytes + header[0] + colorMapBytes;
    // TGA rows have no padding: 3 pixels at 24 bits give 9 bytes.
    picture.rowBytes = picture.width * (depth / 8u);
    return checkPlacement(picture, source);
}

void flipRows(uint8_t* rows, uint32_t rowBytes, uint32_t height)
{
    // Swaps rows from both ends inward; height 5 swaps 0 with 4 and 1 with 3, and heights 0 or 1
    // change nothing.
    for (uint32_t top = 0, bottom = height; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(rows + size_t(top) * rowBytes, rows + size_t(top + 1) * rowBytes,
                         rows + size_t(bottom - 1) * rowBytes);
    }
}

bool makeOpaqueWhenAlphaIsZero(uint8_t* rows, size_t pitch, uint32_t width, uint32_t height)
{
    // First pass: any non-zero alpha returns false with the rows untouched.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + y * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            if (row[x * 4 + 3] != 0) {
                return false;
            }
        }
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = rows + y * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            row[x * 4 + 3] = 255;
        }
    }
    return true;
}

void convertTgaRows(const StoredPicture& picture, const uint8_t* stored, uint8_t* image, size_t pitch)
{
    for (uint32_t y = 0; y < picture.height; ++y) {
        // Bottom-up files are flipped: with height 3, output row 0 reads stored row 2.
        const uint32_t storedRow = picture.topDown ? y : picture.height - 1 - y;
        const uint8_t* in = stored + size_t(storedRow) * picture.rowBytes;
        uint8_t* out = image + size_t(y) * pitch;
        if (picture.bitCount == 32) {
            std::memcpy(out, in, picture.rowBytes);
            continue;
        }
        for (uint32_t x = 0; x < picture.width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // Alpha is written as 0, the value makeOpaqueWhenAlphaIsZero looks for; 32-bit rows
            // keep their stored alpha.
            out[3] = 0;
        }
    }
}

} // namespace Media
