#pragma once

#include "media/ByteSource.h"

#include <cstddef>
#include <cstdint>

// The uncompressed BMP and TGA layouts the built-in image reader takes, checked against the file
// before a picture is read, and the row fix-ups of their pixels. Built without Windows so that
// they can be fuzzed.
namespace Media {

// Rows as stored in the file.
struct StoredPicture {
    // Why the file is refused; null when it is taken.
    const char* refusal = nullptr;
    int bitCount = 0; // 24 or 32
    uint32_t width = 0;
    uint32_t height = 0;
    // The first stored row is the top one.
    bool topDown = false;
    uint64_t pixelOffset = 0;
    // Bytes of one stored row and of the whole picture.
    uint32_t rowBytes = 0;
    uint64_t pictureBytes = 0;
};

// A BI_RGB 24- or 32-bit BMP with a 40-byte header; rows padded to 4 bytes.
StoredPicture parseBmpFile(ByteSource& source);
// An uncompressed true-colour (type 2) 24- or 32-bit TGA stored left to right; rows unpadded.
StoredPicture parseTgaFile(ByteSource& source);

// Reverses the order of the rows in place.
void flipRows(uint8_t* rows, uint32_t rowBytes, uint32_t height);
// B, G, R, A pixels whose alpha is 0 everywhere were written by programs that ignore alpha: they
// become opaque. Answers whether it changed them.
bool makeOpaqueWhenAlphaIsZero(uint8_t* rows, size_t pitch, uint32_t width, uint32_t height);
// Stored TGA rows into B, G, R, A (32-bit) or B, G, R, 0 (24-bit) image rows, top row first.
void convertTgaRows(const StoredPicture& picture, const uint8_t* stored, uint8_t* image, size_t pitch);

} // namespace Media
