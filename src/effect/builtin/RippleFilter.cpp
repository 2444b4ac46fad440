/*
 * Draws the ripple filter as one GPU pixel-shader pass. The shader and its constant buffer are
 * built once in CommonResource. Each frame fills the 32-byte constant block from the items and the
 * object's time, then renders the input into a new buffer of the same size and format. The filter
 * must run with the GPU lock held by the calling thread. It returns the input as it is when the
 * image has no texture or no size, or when the shared resource is empty.
 */
#include "effect/builtin/RippleFilter.h"

#include "effect/ObjectSeconds.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Ripple_ps.h"

#include <algorithm>
#include <cassert>

namespace Effect {

namespace {

// The struct must match the shader's block byte for byte: two float pairs, one float and three
// 32-bit integers make 32 bytes.
static_assert(sizeof(RippleFilter::Constants) == 32);

constexpr size_t borderSampler = 0;

// Settings files may hold any whole number: the item's range holds.
int32_t clampedValue(const EffectItemInteger& item)
{
    return std::clamp(item.value, item.minimum, item.maximum);
}

} // namespace

RippleFilter::CommonResource::CommonResource()
{
    ripple.loadFromMemory(Ripple_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}

RippleFilter::CommonResource::~CommonResource() = default;

RippleFilter::RippleFilter() : MoveXYAnchorEffect(effectName, KindFilter, MediaVideo)
{
    positionGroup = &center;
    category = L"変形";
}

EffectBase::ImagePtr RippleFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource || image->width == 0 || image->height == 0) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    // With 波紋間隔 0 the interval is 1. With 波紋間隔 2 and 波紋数 3 the interval is 3 and rippleNum is 9,
    // so the count and the growth are both scaled by the interval.
    const int32_t interval = clampedValue(spacing) + 1;
    Constants constants = {};
    // The items are offsets from the image centre, and the shader gets pixels from the top-left:
    // 0,0 on a 640x360 image gives 320,180.
    constants.center[0] = static_cast<float>(image->width / 2.0 + centerX.getValue(context));
    constants.center[1] = static_cast<float>(image->height / 2.0 + centerY.getValue(context));
    // At the defaults, 幅 30 gives 1/60 and 高さ 15 gives 7.5.
    constants.multiply[0] = static_cast<float>(1 / (width.getValue(context) * 2));
    constants.multiply[1] = static_cast<float>(height.getValue(context) * 0.5);
    // Seconds since the object's start times 速度: 2 s at the default 150 gives 300.
    constants.offset = static_cast<float>(objectSeconds(context) * speed.getValue(context));
    constants.rippleNum = interval * clampedValue(count);
    constants.interval = interval;
    constants.amplifier = interval * clampedValue(growth);

    // A fresh buffer is made on each call, so the input image is read but never written.
    auto result = ::Media::ResourceBuffer::create(image->width, image->height, image->getFormat());
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(borderSampler));
    ::Media::GpuPass(resource->ripple).constants(*resource->constants, constants).input(*image).target(*result).draw();
    return result;
}

} // namespace Effect
