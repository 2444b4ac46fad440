#pragma once

#include "resource/FigureList.h"

#include <cstdint>
#include <memory>

namespace Media {
class ResourceBuffer;
}

// Drawing the wipe masks of the transition list's entries. Kept apart from the list itself, which
// every user of the resource service includes, with the drawing's dependencies.
namespace Resource {

// A new width x height texture in the pixel format whose alpha is the wipe at the progress (0 .. 1):
// 1 where the new picture shows. Null for a zero size, a shape Direct2D could not draw, or an image
// the cache cannot give. Render threads, under the GPU lock; the clock and straight wipes and the
// blur of a shape go through the installed TransitionEffects.
std::unique_ptr<Media::ResourceBuffer> createWipeMask(const Transition& entry, uint32_t width, uint32_t height,
                                                      float progress, int blur, bool keepAspect);
// The same for an image entry: dark parts of the image reveal first, transparent at 0 and opaque
// at 1 with an edge that widens with the blur. keepAspect crops instead of stretching.
std::unique_ptr<Media::ResourceBuffer> createImageWipeMask(const Transition& entry, uint32_t width, uint32_t height,
                                                           float progress, int blur, bool keepAspect);

} // namespace Resource
