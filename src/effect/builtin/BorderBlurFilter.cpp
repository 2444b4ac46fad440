/*
 * Softens an image's border with pixel shaders that read per-axis ranges from the shared constant
 * buffer. Without the alpha option, one pass fades toward the rectangle's edges. With it, the
 * alpha is box-blurred down the columns and then along the rows, and the outline mask pass
 * combines that blur with the untouched input. The result is a new buffer of the input's size;
 * with no image, texture or GPU resource, the input comes back as it is.
 */
#include "effect/builtin/BorderBlurFilter.h"

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/BorderBlur_edgeFade_ps.h"
#include "shaders/BorderBlur_outlineMask_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Horizontal and vertical ranges in texels, padded so the block is 16 bytes.
struct BorderConstants {
    int32_t range[2];
    int32_t unused[2];
};
static_assert(sizeof(BorderConstants) == 16);

} // namespace

BorderBlurFilter::CommonResource::CommonResource()
{
    edgeFade.loadFromMemory(BorderBlur_edgeFade_ps);
    outlineMask.loadFromMemory(BorderBlur_outlineMask_ps);
    boxes.createCommonResource();
}

BorderBlurFilter::BorderBlurFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"ぼかし";
}

EffectBase::ImagePtr BorderBlurFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    const int range = static_cast<int>(std::lround(size.getValue(context)));
    const auto ratio = static_cast<float>(aspect.getValue(context) * 0.01);
    int horizontal = range;
    int vertical = range;
    // A positive aspect shrinks the vertical range and a negative one the horizontal. For example,
    // size 10 with aspect 50 gives ratio 0.5, so vertical is 5 and horizontal stays 10; the float
    // product truncates toward zero and is kept at 0 or more.
    if (ratio > 0.0f) {
        vertical = std::max(0, static_cast<int>((1.0f - ratio) * static_cast<float>(range)));
    } else if (ratio < 0.0f) {
        horizontal = std::max(0, static_cast<int>((1.0f + ratio) * static_cast<float>(range)));
    }
    Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    const BorderConstants constants = {{horizontal, vertical}, {0, 0}};
    // Written before either path draws, so whichever shader runs reads these ranges.
    shaders.setSharedConstants(&constants);
    const uint32_t width = image->width;
    const uint32_t height = image->height;
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    if (!alphaEdge.value) {
        resource->edgeFade.draw(*result, *image, nullptr);
        return result;
    }
    // The column pass consumes a clone, so the untouched image is still there for the outline mask
    // pass below.
    ImagePtr columns =
        resource->boxes.boxPass(image->clone(), BlurMode::FixedTransparent, true, width, height, vertical);
    ImagePtr rows =
        resource->boxes.boxPass(std::move(columns), BlurMode::FixedTransparent, false, width, height, horizontal);
    resource->outlineMask.draw(*result, *image, *rows, nullptr);
    return result;
}

} // namespace Effect
