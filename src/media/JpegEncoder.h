#pragma once

#include <cstdint>
#include <vector>

namespace Media {

// A baseline JPEG writer (JFIF, 4:4:4, the standard Huffman tables, quantisation tables scaled
// by quality) that stands in where the platform's JPEG encoder ignores the "ImageQuality"
// option. Pure function of its input; any thread.
class JpegEncoder {
public:
    // The format's fields hold 65535, but decoders read no more than 65500 per side.
    static constexpr uint32_t maxSide = 65500;

    // pixels: rows of 4-byte B, G, R, x pixels. quality 0 to 1 as the "ImageQuality" option.
    static std::vector<uint8_t> encode(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                                       float quality);
};

} // namespace Media
