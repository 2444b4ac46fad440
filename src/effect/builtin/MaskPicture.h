#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Media {
class ResourceBuffer;
}
namespace Render {
struct RenderContext;
}

namespace Effect {

class EffectItemMaskSelect;

// Where a pass reads a mask or map picture for the object's pixel p: at
// uv = (turn(p + offset) - back) / size + 0.5 of the whole picture, size being the picture's size
// on the object and turn x' = x cos + y sin, y' = y cos - x sin.
struct MaskPlacement {
    uint32_t objectWidth = 0;
    uint32_t objectHeight = 0;
    double offset[2] = {};
    double back = 0;
    double sin = 0;
    double cos = 1;
};

// The picture a pass samples: for its shader, the uv in image is
// (turn(p + offset) - back) * inverseSize + centre.
struct MaskPicture {
    std::shared_ptr<::Media::ResourceBuffer> image;
    std::array<float, 2> inverseSize{};
    std::array<float, 2> centre{0.5f, 0.5f};
};

// The whole picture's size on the object from its size in texels (blurred) and k, the side asked
// for over the longer side of the picture before the blur.
using MaskSizeOnObject = std::function<std::array<double, 2>(double width, double height, double k)>;

// The picture of source asked for at side x side, blurred by the shared box blur (growing by blur
// on each side), as placement reads it. A figure of the figure list of which the pass reads less
// than the whole is drawn and blurred over that part only, so that a large mask on a small object
// costs what the object sees. No image when the source gives none. Under the GPU lock.
MaskPicture readMaskPicture(const EffectItemMaskSelect& source, const Render::RenderContext& context, uint32_t side,
                            int blur, const MaskPlacement& placement, const MaskSizeOnObject& sizeOnObject);

} // namespace Effect
