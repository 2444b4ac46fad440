/*
 * Implements 凸エッジ as a single relief shader pass. Its constants are rewritten before every draw
 * into one buffer, which all copies of the effect share through the prototype's resource.
 */
#include "effect/builtin/BevelFilter.h"

#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/Relief_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// The relief shader's 16-byte constant block holds the step direction, the depth per sample and
// the sample count.
struct ReliefConstants {
    float step[2];
    float depth;
    int32_t sampleNum;
};
static_assert(sizeof(ReliefConstants) == 16);

} // namespace

BevelFilter::CommonResource::CommonResource()
{
    relief.loadFromMemory(Relief_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(ReliefConstants));
}

BevelFilter::CommonResource::~CommonResource() = default;

BevelFilter::BevelFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"装飾";
}

EffectBase::ImagePtr BevelFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    // The sample count comes from the width through FilterPasses::nearest and is capped at half of
    // each side of the picture, so a zero result draws nothing.
    const int n = std::min({FilterPasses::nearest(width.getValue(context)), static_cast<int>(image->width / 2),
                            static_cast<int>(image->height / 2)});
    if (n <= 0) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    // Degrees become negated radians: 45 gives about -0.785, which makes the step about (-0.707,
    // 0.707).
    const auto radians = static_cast<float>(-angle.getValue(context) * 0.017453292);
    // The depth is spread over the samples: height 1 with n at 4 gives 0.125 per sample.
    const ReliefConstants constants = {
        {std::sin(radians), std::cos(radians)}, static_cast<float>(height.getValue(context) * 0.5 / n), n};
    ::Media::writeConstants(*resource->constants, constants);
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    resource->relief.draw(*result, *image, resource->constants.get(), nullptr);
    return result;
}

} // namespace Effect
