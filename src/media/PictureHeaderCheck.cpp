#include "media/PictureHeaderCheck.h"

#include "media/ImageLimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Media {

namespace {

PictureHeaderCheck refuse(const char* reason)
{
    return {reason, 0, 0};
}

PictureHeaderCheck checkSize(uint64_t width, uint64_t height)
{
    if (isImageSizeAllowed(width, height)) {
        return {};
    }
    return {"image size not supported.", width, height};
}

uint32_t readBe16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 8 | bytes[1];
}

uint32_t readBe32(const uint8_t* bytes)
{
    return readBe16(bytes) << 16 | readBe16(bytes + 2);
}

PictureHeaderCheck checkPng(ByteSource& source)
{
    // Signature, then "IHDR" of 13 bytes: width and height first.
    uint8_t header[8 + 8 + 8];
    if (!source.readExact(0, header, sizeof(header)) || readBe32(header + 8) != 13 ||
        std::memcmp(header + 12, "IHDR", 4) != 0) {
        return refuse("invalid PNG header.");
    }
    const PictureHeaderCheck sized = checkSize(readBe32(header + 16), readBe32(header + 20));
    if (sized.refusal != nullptr) {
        return sized;
    }
    // Every chunk up to the image data lies inside the file: a decoder allocates what a chunk
    // states. Image data cut short are read as a stream and fail as they end.
    const uint64_t size = source.getSize();
    for (uint64_t at = 8; at < size;) {
        uint8_t chunk[8];
        if (!source.readExact(at, chunk, sizeof(chunk))) {
            return refuse("PNG chunk past the end of the file.");
        }
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0) {
            return {};
        }
        const uint64_t length = readBe32(chunk);
        if (length + 12 > size - at) {
            return refuse("PNG chunk past the end of the file.");
        }
        at += 12 + length;
    }
    return {};
}

bool isFrameMarker(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureHeaderCheck checkJpeg(ByteSource& source)
{
    // Segments after the start marker up to the first frame header, which holds the size.
    const uint64_t size = source.getSize();
    for (uint64_t at = 2; at + 4 <= size;) {
        uint8_t segment[9];
        const size_t got = source.read(at, segment, sizeof(segment));
        if (got < 4 || segment[0] != 0xFF) {
            return {};
        }
        if (segment[1] == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (isFrameMarker(segment[1])) {
            if (got < sizeof(segment)) {
                return {};
            }
            return checkSize(readBe16(segment + 7), readBe16(segment + 5));
        }
        at += 2 + readBe16(segment + 2);
    }
    return {};
}

PictureHeaderCheck checkGif(ByteSource& source)
{
    uint8_t header[10];
    if (!source.readExact(0, header, sizeof(header))) {
        return {};
    }
    return checkSize(readLe16(header + 6), readLe16(header + 8));
}

PictureHeaderCheck checkBmp(ByteSource& source)
{
    uint8_t header[14 + 40];
    const size_t got = source.read(0, header, sizeof(header));
    if (got < 14 + 12) {
        return refuse("file too short.");
    }
    const uint32_t infoSize = readLe32(header + 14);
    if (infoSize == 12) {
        return checkSize(readLe16(header + 18), readLe16(header + 20));
    }
    if (got < sizeof(header) || infoSize < 40) {
        return refuse("invalid bitmap header.");
    }
    // A negative width is no size at all; a negative height stores the rows top-down.
    const int32_t width = int32_t(readLe32(header + 18));
    const PictureHeaderCheck sized =
        checkSize(uint64_t(std::max(width, 0)), uint64_t(std::llabs(int64_t(int32_t(readLe32(header + 22))))));
    if (sized.refusal != nullptr) {
        return sized;
    }
    // The palette's entries, 4 bytes each, follow the header inside the file; a picture of up to
    // 8 bits a pixel has at most one entry per value.
    const uint16_t bitCount = readLe16(header + 28);
    const uint64_t colors = readLe32(header + 46);
    if ((bitCount <= 8 && colors > (uint64_t(1) << bitCount)) ||
        14 + uint64_t(infoSize) + colors * 4 > source.getSize()) {
        return refuse("invalid palette size.");
    }
    return {};
}

} // namespace

PictureHeaderCheck checkPictureHeader(ByteSource& source)
{
    uint8_t magic[8] = {};
    const size_t got = source.read(0, magic, sizeof(magic));
    if (got == 8 && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) {
        return checkPng(source);
    }
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        return checkJpeg(source);
    }
    if (got >= 6 && (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0)) {
        return checkGif(source);
    }
    if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') {
        return checkBmp(source);
    }
    return {};
}

} // namespace Media
