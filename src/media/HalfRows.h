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

// The way back: width x height pixels of a frame's rows in the working format into 8-bit rows,
// each byte the one the GPU's conversion draw stores: the channel clamped to [0, 1] times 255,
// rounded to the nearest, ties to even; NaN gives 0.
enum class ByteRows {
    // BGRX, alpha 255 (the opaque copy).
    Opaque,
    // BGRA and RGBA, premultiplied, each colour clamped to [0, alpha] (the premultiplied clamp).
    PremultipliedBgra,
    PremultipliedRgba,
};
void readByteRows(const uint8_t* halfRows, uint32_t halfPitch, uint32_t width, uint32_t height, ByteRows kind,
                  uint8_t* byteRows, uint32_t bytePitch);

} // namespace Media
