/*
 * Makes pixels near a key colour transparent. One pass writes a key mask from the YUV distance.
 * When the edge radius is 0, the mask is multiplied straight onto the image. Otherwise the mask is
 * box-summed horizontally and vertically with the shared "ぼかし" prototype, and a boundary pass
 * multiplies the image by a mask corrected from that window mean. Either way the input buffer is
 * changed in place and returned.
 */
#include "effect/builtin/ColorKeyFilter.h"

#include "effect/ColorSpace.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/ChromaKeyFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/ColorKey_keyBoundary_ps.h"
#include "shaders/ColorKey_keyMask_ps.h"

#include <cassert>

namespace Effect {

using namespace FilterPasses;

namespace {

// Mirrors the shader's constant buffer in 32 bytes. len holds the luma range and then the chroma
// range twice, so U and V share one tolerance.
struct ColorKeyConstants {
    float key[3];
    int32_t range;
    float len[3];
    float divie;
};
static_assert(sizeof(ColorKeyConstants) == 32);

} // namespace

ColorKeyFilter::CommonResource::CommonResource()
{
    keyMask.loadFromMemory(ColorKey_keyMask_ps);
    keyBoundary.loadFromMemory(ColorKey_keyBoundary_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(ColorKeyConstants));
}

ColorKeyFilter::CommonResource::~CommonResource() = default;

ColorKeyFilter::ColorKeyFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = keyCategory;
}

EffectBase::ImagePtr ColorKeyFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // With no key colour, or nothing to draw on, the input comes back unchanged.
    if (!image || !image->hasTexture() || !resource || key.none) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    const auto yuv = ColorSpace::toYuv(key.getColor(context));
    // Dividing by the items' maximum of 4096 gives 0 to 1. The default of 400 becomes about 0.098.
    const auto luma = static_cast<float>(luminanceRange.getValue(context) / 4096.0);
    const auto chroma = static_cast<float>(chromaRange.getValue(context) / 4096.0);
    const int r = nearest(edgeRange.getValue(context));
    const float window = static_cast<float>(2 * r + 1);
    // divie for r 2 is 1/25, for a 5 by 5 window.
    const ColorKeyConstants constants = {{yuv[0], yuv[1], yuv[2]}, r, {luma, chroma, chroma}, 1.0f / (window * window)};
    auto mask = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    ::Media::GpuPass(resource->keyMask).constants(*resource->constants, constants).input(*image).target(*mask).draw();
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // Multiply blending, so the mask scales what is already in the image.
    const Gpu::BlendState* multiply = resources.blendStates.get(BlendMultiply);
    // With no edge correction the mask is multiplied onto the input directly, and that same buffer
    // is returned.
    if (r < 1) {
        resources.shaders.general(Resource::ShaderList::PlainCopy).draw(*image, *mask, multiply);
        return image;
    }
    // The window mean of the mask's holes, one running-sum pass per axis.
    const BokashiFilter& box = sharedBoxBlur();
    // The mask is cloned because boxPass takes its buffer, and the boundary pass still needs the
    // original mask.
    ImagePtr holes = box.boxPass(mask->clone(), BlurMode::FixedTransparent, true, image->width, image->height, r);
    // The boundary pass below binds the constant buffer without new values, so it reads what the
    // key-mask pass wrote.
    holes = box.boxPass(std::move(holes), BlurMode::FixedTransparent, false, image->width, image->height, r);
    ::Media::GpuPass(resource->keyBoundary)
        .constants(*resource->constants)
        .input(*mask)
        .input(*holes)
        .target(*image)
        .blend(multiply)
        .draw();
    return image;
}

} // namespace Effect
