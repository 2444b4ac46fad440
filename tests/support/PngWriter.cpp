/*
 * Builds PNG files byte by byte for tests. write puts filter byte 0 in front of each scanline and
 * wraps the result in a zlib stream of stored deflate blocks, ending with an Adler-32 trailer. It
 * then emits the signature and the IHDR, optional PLTE and tRNS, IDAT and IEND chunks, each framed
 * by chunk with a length and CRC. plain repeats one pixel over the image and hands it to write,
 * while headerOnly writes only IHDR and IEND.
 */
#include "support/PngWriter.h"

#include <algorithm>

namespace TestPng {

namespace {

// Bitwise CRC, eight shift steps per byte. It does no final inversion, so a running value can be
// passed back in, and the caller inverts the result as chunk does.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // constant is XORed in without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return crc;
}

void putBig32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    putBig32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length, which is why start is taken after the
    // length was written.
    putBig32(out, crc32(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

uint32_t bytesPerRow(const Options& options)
{
    const uint32_t channels[] = {1, 0, 3, 1, 2, 0, 4};
    // Rounds bits up to whole bytes. Width 5 grey at depth 1 gives (5*1*1+7)/8 = 1, and width 3
    // RGB at depth 8 gives (3*3*8+7)/8 = 9. The table holds one entry per colour type 0 to 6, with
    // 0 for types 1 and 5.
    return (options.width * channels[options.colorType] * options.bitDepth + 7) / 8;
}

} // namespace

std::vector<uint8_t> write(const Options& options, const std::vector<uint8_t>& rows)
{
    const uint32_t rowBytes = bytesPerRow(options);
    std::vector<uint8_t> raw;
    // Stops at the first row that rows cannot fill completely, so short input yields fewer
    // scanlines than the header's height.
    for (uint32_t y = 0; y < options.height && size_t(y + 1) * rowBytes <= rows.size(); ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rows.begin() + y * rowBytes, rows.begin() + (y + 1) * rowBytes);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // Splits the data into stored blocks of at most 65535 bytes. The at == 0 test lets empty data
    // still produce one empty block, marked final.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t size = std::min<size_t>(65535, raw.size() - at);
        // The first header byte is 1 only on the last block. The length and its complement follow,
        // each low byte first.
        zlib.push_back(at + size >= raw.size() ? 1 : 0);
        zlib.push_back(uint8_t(size));
        zlib.push_back(uint8_t(size >> 8));
        zlib.push_back(uint8_t(~size));
        zlib.push_back(uint8_t(~size >> 8));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + size);
        if (raw.empty()) {
            break;
        }
    }
    // Adler-32 of the uncompressed bytes with both sums kept modulo 65521, then written big-endian
    // after the blocks.
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(zlib, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, options.width);
    putBig32(header, options.height);
    header.insert(header.end(), {options.bitDepth, options.colorType, 0, 0, 0});
    chunk(out, "IHDR", header);
    if (!options.palette.empty()) {
        chunk(out, "PLTE", options.palette);
    }
    if (!options.transparency.empty()) {
        chunk(out, "tRNS", options.transparency);
    }
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> plain(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixel)
{
    Options options;
    options.width = width;
    options.height = height;
    options.colorType = pixel.size() == 3 ? 2 : 6;
    std::vector<uint8_t> rows;
    rows.reserve(size_t(width) * height * pixel.size());
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rows.insert(rows.end(), pixel.begin(), pixel.end());
    }
    return write(options, rows);
}

std::vector<uint8_t> headerOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, width);
    putBig32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(out, "IHDR", header);
    chunk(out, "IEND", {});
    return out;
}

} // namespace TestPng
