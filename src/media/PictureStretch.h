#pragma once

#include <d2d1.h>

#include <cstdint>
#include <vector>

namespace Media {

// A picture (premultiplied B, G, R, A words, rows top down) stretched over `box` of a target, for
// the target's pixels from (left, top), width x height of them: bilinear up to the picture's edge,
// each pixel averaged over its footprint where the picture shrinks, and a pixel the box covers in
// part taking that share. A box of the picture's own size on whole pixels gives its pixels
// unchanged.
std::vector<uint32_t> stretchPicture(const uint32_t* pixels, uint32_t pictureWidth, uint32_t pictureHeight,
                                     const D2D1_RECT_F& box, int left, int top, uint32_t width, uint32_t height);

} // namespace Media
