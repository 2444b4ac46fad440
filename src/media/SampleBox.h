#pragma once

#include "media/VertexList.h"

#include <cstdint>
#include <optional>

namespace Media {

// How many samples the textured object passes average over a pixel's footprint: 1 x 1 is the one
// sample of an image drawn at about its size or larger, anything else a box spread over the
// footprint.
struct SampleBox {
    int columns = 1;
    int rows = 1;
    bool operator==(const SampleBox&) const = default;
};

// The rule for a footprint of fx x fy texels.
SampleBox footprintSampleBox(double fx, double fy);

// Sizes of a textured draw: the image read and the target drawn into (the viewport).
struct DrawExtent {
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
};

// The box every pixel of the stream's triangles takes when drawn with the row-vector matrix
// (world x view-projection); none when pixels may differ: under perspective, between triangles
// of different footprints, or with a footprint so near a step of the rule that the pixel stage's
// own derivatives may fall on either side. Any thread; no state.
std::optional<SampleBox> uniformSampleBox(const VertexStream& stream, const Matrix4& worldViewProjection,
                                          const DrawExtent& extent);

} // namespace Media
