#pragma once

#include <cstdint>

namespace Media {

class ImageBuffer;

// 8-bit pictures converted on the CPU into the working format (RGBA half floats) as they go into
// upload memory, so that a frame uploads with no draw: the top-left width x height pixels as tight
// rows. Each half is the one the GPU's conversion draw stores, bit for bit: the channel times
// 1/255 (times the alpha times 1/255 when premultiplied), rounded toward zero.
// BGRX: opaque, alpha 1.
void writeOpaqueHalfRows(const ImageBuffer& image, uint32_t width, uint32_t height, uint8_t* rows);
// BGRA with straight alpha: premultiplied.
void writePremultipliedHalfRows(const ImageBuffer& image, uint32_t width, uint32_t height, uint8_t* rows);

} // namespace Media
