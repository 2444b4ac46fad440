#pragma once

#include <cstdint>

namespace Media {

// Decoded pictures larger than this are refused before any pixel memory is taken, by every image
// reader alike.
inline constexpr uint32_t maxImageSide = 32768;
inline constexpr uint64_t maxImageBytes = uint64_t(1) << 30;

// Whether a picture of the size, stored with 4 bytes a pixel, is within the limits.
inline bool isImageSizeAllowed(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= maxImageSide && height <= maxImageSide &&
           width * height * 4 <= maxImageBytes;
}

} // namespace Media
