#pragma once

#include "effect/EffectBase.h"

#include <cstddef>
#include <cstdint>

namespace Effect {

class BlurFilter;
class BokashiFilter;

// The passes of the shared shader list that the light and decoration filters combine, and the
// blurs they borrow from the registered prototypes. Callers hold the GPU lock.
namespace FilterPasses {

using ImagePtr = EffectBase::ImagePtr;

// Indexes of the shared blend-state list.
enum Blend : size_t {
    BlendOver = 0,
    BlendOff = 4,
    // Target colour and alpha times the source alpha.
    BlendMultiply = 8,
    // Colour added; alpha source + target · (1 - source alpha).
    BlendAddOver = 12,
    // Colour added; alpha source · (1 - target alpha) + target.
    BlendAddUnder = 13,
    // Source times the target alpha; the target is discarded.
    BlendRecolour = 15,
    // Colour source · target alpha + target; alpha unchanged.
    BlendAddOnOpaque = 19,
};

// Halves away from zero.
int nearest(double value);

// A width x height image cleared to transparent.
ImagePtr transparentCanvas(uint32_t width, uint32_t height);
// Draws source onto target: each target pixel takes the source texel at its own position plus
// (dx, dy), transparent outside.
void offsetCopy(::Media::ResourceBuffer& target, ::Media::ResourceBuffer& source, int dx, int dy, size_t blend);
// offsetCopy over the part of the target that the source covers only: what a blend that leaves
// the target alone under transparency (over, add) draws there, at the cost of that part.
void offsetCopyCovered(::Media::ResourceBuffer& target, ::Media::ResourceBuffer& source, int dx, int dy, size_t blend);
// Draws the constant colour over the whole target.
void fill(::Media::ResourceBuffer& target, const float rgba[4], size_t blend);
// A new image of the source's size: source alpha times the colour.
ImagePtr silhouette(::Media::ResourceBuffer& source, const float rgba[4]);
// A new image of the source's size: k = max(luma - threshold, 0) · ratio, colour min(rgb · k,
// limit), alpha min(k, 1).
ImagePtr brightPass(::Media::ResourceBuffer& source, float threshold, float ratio, float limit);

// The prototypes of "ぼかし" and "放射ブラー"; throw when the registry or the entry is missing.
const BokashiFilter& sharedBoxBlur();
const BlurFilter& sharedRadialBlur();

} // namespace FilterPasses

} // namespace Effect
