/*
 * Three one-pass GPU filters (sharpen, noise reduction, deinterlace) share one helper that puts a
 * 16-byte constant block into the shared constant buffer and draws a shader into a new image of
 * the input's size. Each filter returns its input unchanged when there is no image, no texture, or
 * no shared shader resource. Sharpen first blurs a copy of the picture through the registered blur
 * prototype, then hands both pictures to its shader. Drawing is expected to run under the GPU
 * lock, which is asserted in debug builds.
 */
#include "effect/builtin/ProcessingFilters.h"

#include "effect/EffectService.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/BuiltinTables.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Processing_deinterlace_ps.h"
#include "shaders/Processing_noiseReduction_ps.h"
#include "shaders/Processing_unsharp_ps.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// The block the shaders read. The union's first slot is written as an integer by noise reduction
// and deinterlace and as a float by sharpen, so each shader must read it in the matching type.
struct PassConstants {
    union {
        int32_t integer;
        float number;
    } first;
    float second;
    float third;
    float unused;
};
static_assert(sizeof(PassConstants) == 16);

void assertLocked()
{
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
}

// One pass of the shader over the image into a new image of its size.
EffectBase::ImagePtr drawPass(::Media::PixelShader& shader, const PassConstants& constants,
                              ::Media::ResourceBuffer& image, ::Media::ResourceBuffer* second = nullptr)
{
    assertLocked();
    // The constants go into the shared buffer before the draw, so the draw sees this call's values
    // and not the previous filter's.
    System::Singleton<Resource::ResourceService>::get().shaders.setSharedConstants(&constants);
    auto result = std::make_unique<::Media::ResourceBuffer>(image.width, image.height);
    // Only sharpen passes a second picture, its blurred copy.
    if (second) {
        shader.draw(*result, image, *second, nullptr);
    } else {
        shader.draw(*result, image, nullptr);
    }
    return result;
}

} // namespace

ShapeFilter::CommonResource::CommonResource()
{
    unsharp.loadFromMemory(Processing_unsharp_ps);
}

ShapeFilter::ShapeFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"加工";
}

EffectBase::ImagePtr ShapeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    const auto range = static_cast<int>(std::lround(size.getValue(context)));
    // find returns null when the effect service does not exist, and sharpen cannot work without
    // the blur prototype, so it throws instead of drawing.
    const EffectService* registry = System::Singleton<EffectService>::find();
    if (!registry) {
        throw System::Exception::fromMessage("Effect::ShapeFilter::filterVideo", "effect service not created.");
    }
    const auto& blur = registry->getDefaultEffect<BokashiFilter>(BokashiFilter::effectName);
    // The blur is handed a clone, so the original image is still there for the unsharp pass to
    // read.
    ImagePtr blurred = blur.blur(image->clone(), range, 0.0f, BlurMode::FixedClamp);
    PassConstants constants{};
    // The strength is a percentage, so 50 becomes 0.5.
    constants.first.number = static_cast<float>(level.getValue(context) / 100);
    return drawPass(resource->unsharp, constants, *image, blurred.get());
}

NoiseReductionFilter::CommonResource::CommonResource()
{
    noiseReduction.loadFromMemory(Processing_noiseReduction_ps);
}

NoiseReductionFilter::NoiseReductionFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"加工";
}

EffectBase::ImagePtr NoiseReductionFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    // The item's range bounds the square the shader reads.
    const int range = std::clamp(static_cast<int>(std::lround(size.getValue(context))), 1, 8);
    // The square's side: range 2 reads a 5 x 5 square, or 25 samples.
    const double side = 2 * range + 1;
    PassConstants constants{};
    constants.first.integer = range;
    // The strength divided by the sample count: strength 100 with range 2 gives 1 / 25 = 0.04 per
    // sample.
    constants.second = static_cast<float>(level.getValue(context) / 100 / (side * side));
    // Threshold 20 becomes 20 / 512, about 0.039.
    constants.third = static_cast<float>(threshold.getValue(context) / 512);
    return drawPass(resource->noiseReduction, constants, *image);
}

DeinterlaceFilter::CommonResource::CommonResource()
{
    deinterlace.loadFromMemory(Processing_deinterlace_ps);
}

DeinterlaceFilter::DeinterlaceFilter()
    : EffectBase(effectName, KindFilter, MediaVideo),
      method(items, L"解除方法", &BuiltinTables::deinterlaceMethodList(), 0)
{
    category = L"加工";
}

EffectBase::ImagePtr DeinterlaceFilter::filterVideo(Render::RenderContext&, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    PassConstants constants{};
    // Clamped to the three methods the shader handles, 0 to 2, whatever the list index holds.
    constants.first.integer = std::clamp(method.value, 0, 2);
    return drawPass(resource->deinterlace, constants, *image);
}

} // namespace Effect
