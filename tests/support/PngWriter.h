#pragma once

#include <cstdint>
#include <vector>

// Hand-made PNG files for decoder tests: a stored (uncompressed) deflate stream, so the bytes are
// exactly what the test asks for, in depths and colour types our encoder never writes.
namespace TestPng {

struct Options {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t bitDepth = 8;
    uint8_t colorType = 6;             // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    std::vector<uint8_t> palette;      // PLTE: R, G, B per entry
    std::vector<uint8_t> transparency; // tRNS
};

// rows: the raw scanlines without filter bytes; fewer than the height cut the image data short.
std::vector<uint8_t> write(const Options& options, const std::vector<uint8_t>& rows);
// A picture of one colour: `pixel` holds R, G, B (colour type 2) or R, G, B, A (type 6).
std::vector<uint8_t> plain(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixel);
// A valid header claiming the size, then the end: no pixel data at all.
std::vector<uint8_t> headerOnly(uint32_t width, uint32_t height);

} // namespace TestPng
