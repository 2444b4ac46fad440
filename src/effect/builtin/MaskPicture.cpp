#include "effect/builtin/MaskPicture.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "media/ResourceBuffer.h"
#include "resource/FigureList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Effect {

namespace {

// Texels kept around the reads' corners: the bilinear neighbours, the map's reads one texel on,
// rounding.
constexpr double maskWindowMargin = 3;

struct MaskTexelBox {
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();
};

// The texels of a width x height picture that the object's corners read; the reads between them
// lie inside, the mapping being affine.
MaskTexelBox maskReadBox(const MaskPlacement& placement, double width, double height, const std::array<double, 2>& size)
{
    MaskTexelBox box;
    for (const double px : {0.0, static_cast<double>(placement.objectWidth)}) {
        for (const double py : {0.0, static_cast<double>(placement.objectHeight)}) {
            const double qx = px + placement.offset[0];
            const double qy = py + placement.offset[1];
            const double tx = qx * placement.cos + qy * placement.sin - placement.back;
            const double ty = qy * placement.cos - qx * placement.sin - placement.back;
            const double x = (tx / size[0] + 0.5) * width;
            const double y = (ty / size[1] + 0.5) * height;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
        }
    }
    return box;
}

// The part of a side x side figure blurred by blur that the pass reads, when that is less than
// the whole; no image otherwise.
MaskPicture figurePart(const EffectItemMaskSelect& source, const Render::RenderContext& context, uint32_t side,
                       int blur, const MaskPlacement& placement, const MaskSizeOnObject& sizeOnObject)
{
    const double whole = static_cast<double>(side) + 2.0 * blur;
    const std::array<double, 2> size = sizeOnObject(whole, whole, 1);
    if (!(size[0] > 0) || !(size[1] > 0)) {
        return {};
    }
    const MaskTexelBox box = maskReadBox(placement, whole, whole, size);
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
        return {};
    }
    // Reads outside the whole picture see transparency either way.
    const double x0 = std::clamp(std::floor(box.x0 - maskWindowMargin), 0.0, whole - 1);
    const double y0 = std::clamp(std::floor(box.y0 - maskWindowMargin), 0.0, whole - 1);
    const double x1 = std::clamp(std::ceil(box.x1 + maskWindowMargin), x0 + 1, whole);
    const double y1 = std::clamp(std::ceil(box.y1 + maskWindowMargin), y0 + 1, whole);
    if (!(x1 - x0 < whole || y1 - y0 < whole)) {
        return {};
    }
    // A blurred texel sums the figure's texels up to blur on either side of its own, which lies
    // blur in from the blurred picture's edge.
    const Resource::FigureWindow window{static_cast<int>(x0) - 2 * blur, static_cast<int>(y0) - 2 * blur,
                                        static_cast<uint32_t>(x1 - x0) + 2 * static_cast<uint32_t>(blur),
                                        static_cast<uint32_t>(y1 - y0) + 2 * static_cast<uint32_t>(blur)};
    if (double(window.width) * window.height >= whole * whole) {
        return {};
    }
    std::unique_ptr<::Media::ResourceBuffer> image = source.getFigureWindow(context, side, side, window);
    if (!image || !image->hasTexture()) {
        return {};
    }
    if (blur > 0) {
        // Texels at least blur inside the part sum nothing from beyond it: those are the ones read.
        image = FilterPasses::sharedBoxBlur().blur(std::move(image), blur, 0, BlurMode::FixedTransparent);
    }
    // Texel 0 of the part is texel (x0 - blur, y0 - blur) of the whole blurred picture.
    const double partWidth = image->width;
    const double partHeight = image->height;
    MaskPicture picture;
    picture.inverseSize = {static_cast<float>(whole / (size[0] * partWidth)),
                           static_cast<float>(whole / (size[1] * partHeight))};
    picture.centre = {static_cast<float>((0.5 * whole - (x0 - blur)) / partWidth),
                      static_cast<float>((0.5 * whole - (y0 - blur)) / partHeight)};
    picture.image = std::move(image);
    return picture;
}

} // namespace

MaskPicture readMaskPicture(const EffectItemMaskSelect& source, const Render::RenderContext& context, uint32_t side,
                            int blur, const MaskPlacement& placement, const MaskSizeOnObject& sizeOnObject)
{
    if (source.figure >= 0) {
        if (MaskPicture part = figurePart(source, context, side, blur, placement, sizeOnObject); part.image) {
            return part;
        }
    }
    std::shared_ptr<::Media::ResourceBuffer> image = source.getMaskImage(context, side, side);
    if (!image || !image->hasTexture() || image->width == 0 || image->height == 0) {
        return {};
    }
    const double k = static_cast<double>(side) / std::max(image->width, image->height);
    if (blur > 0) {
        image = FilterPasses::sharedBoxBlur().blur(image->clone(), blur, 0, BlurMode::Expand);
    }
    const std::array<double, 2> size = sizeOnObject(image->width, image->height, k);
    MaskPicture picture;
    picture.inverseSize = {static_cast<float>(1 / size[0]), static_cast<float>(1 / size[1])};
    picture.image = std::move(image);
    return picture;
}

} // namespace Effect
