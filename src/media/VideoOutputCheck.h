#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// What a video codec's decoded picture shows, to check an output format a codec accepts against
// the codec's own one: Wine's codecs accept outputs they do not write (its MS Video 1 and Cinepak
// decoders take any 16-bit output, YUY2 too, and write 16-bit RGB into it; its MS Video 1 writes
// 24-bit RGB with red and blue swapped). No state; any thread.
namespace Media::VideoOutputCheck {

// The picture's B, G, R values, top row first; empty for a layout we do not read or a buffer too
// small for the header. YUY2 is read with BT.601 studio-range coefficients.
std::vector<uint8_t> bgrPicture(const BITMAPINFOHEADER& header, const uint8_t* bits, size_t size);

// Whether two such pictures of one frame show the same: a codec's rounding and chroma subsampling
// stay far below the mean difference allowed, a picture read in the wrong layout far above it.
bool showSame(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// 16-bit RGB rows (5 bits a channel, the top bit unused) into 32-bit BGRX rows of the same order.
void expandRgb555(const uint8_t* source, uint8_t* target, uint32_t width, uint32_t height);

} // namespace Media::VideoOutputCheck
