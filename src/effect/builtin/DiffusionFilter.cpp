/*
 * Adds a soft glow by blending a box-blurred copy over the picture. The shared "ぼかし" prototype
 * blurs a clone, either growing it or keeping its size. The input is copied onto a canvas of the
 * blurred size, centred by the size difference. The diffusion shader then blends, reading the
 * blur, the original and the offset through the shared constant slot.
 */
#include "effect/builtin/DiffusionFilter.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Diffusion_ps.h"

#include <cassert>

namespace Effect {

using namespace FilterPasses;

namespace {

// Mirrors the shared constant buffer in 16 bytes. offset holds the dx and dy computed below.
struct DiffusionConstants {
    int32_t offset[2];
    float level;
    float unused;
};
static_assert(sizeof(DiffusionConstants) == 16);

} // namespace

// Only the shader is loaded here. The constants go through the shared constants of
// ResourceService.
DiffusionFilter::CommonResource::CommonResource()
{
    diffusion.loadFromMemory(Diffusion_ps);
}

DiffusionFilter::DiffusionFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"光効果";
}

EffectBase::ImagePtr DiffusionFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    const int a = nearest(spread.getValue(context));
    // A clone is blurred so the original stays available as the shader's second input.
    ImagePtr blurred =
        sharedBoxBlur().blur(image->clone(), a, 0.0f, fixedSize.value ? BlurMode::FixedTransparent : BlurMode::Expand);
    // If blurring grows a 100-wide image to 120, dx is (100 − 120)/2, which is −10. A fixed size
    // gives 0.
    const int dx = (static_cast<int>(image->width) - static_cast<int>(blurred->width)) / 2;
    const int dy = (static_cast<int>(image->height) - static_cast<int>(blurred->height)) / 2;
    // A canvas of the blurred size, with the input placed 10 pixels in when dx is −10.
    ImagePtr result = image->createResizedCanvas(blurred->width, blurred->height, -dx, -dy);
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    const DiffusionConstants constants = {{dx, dy}, static_cast<float>(strength.getValue(context) / 100.0), 0};
    // Set just before the draw, which reads them.
    resources.shaders.setSharedConstants(&constants);
    resource->diffusion.draw(*result, *blurred, *image, resources.blendStates.get(BlendOver));
    return result;
}

} // namespace Effect
