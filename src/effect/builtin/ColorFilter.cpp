/*
 * Adjusts brightness, contrast, hue, luma and chroma in a single shader pass. The item values for
 * the frame are turned into shader units: percentages become factors and degrees become radians.
 * They are written into the shared constant buffer before the draw. The result is a new buffer of
 * the input's size.
 */
#include "effect/builtin/ColorFilter.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/ColorAdjust_ps.h"

#include <cassert>

namespace Effect {

namespace {

// Mirrors the shader's constant buffer. Eight 4-byte fields make the asserted 32 bytes.
struct AdjustConstants {
    float brightness;
    float contrast;
    float hue;
    float luminance;
    float chroma;
    int32_t processSaturate;
    int32_t processYUV;
    int32_t unused;
};
static_assert(sizeof(AdjustConstants) == 32);

} // namespace

ColorFilter::CommonResource::CommonResource()
{
    adjust.loadFromMemory(ColorAdjust_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(AdjustConstants));
}

ColorFilter::CommonResource::~CommonResource() = default;

ColorFilter::ColorFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = colorCategory;
}

EffectBase::ImagePtr ColorFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    // The contrast percentage as a factor: 100 gives k 1.
    const auto k = static_cast<float>(contrast.getValue(context) * 0.01);
    // The brightness offset is (b/100 − 1.5)·k + 0.5. With k 1, brightness 100 gives 0, 200 gives
    // 1 and 0 gives −1.
    AdjustConstants constants = {static_cast<float>(brightness.getValue(context) * 0.01 - 1.5) * k + 0.5f,
                                 k,
                                 static_cast<float>(hue.getValue(context) * 0.017453292),
                                 static_cast<float>(luminance.getValue(context) * 0.01),
                                 static_cast<float>(chroma.getValue(context) * 0.01),
                                 saturate.value ? 1 : 0,
                                 0,
                                 0};
    // Set only when hue, luma or chroma leave their identity values. The defaults (0, 100 and 100)
    // give 0.
    constants.processYUV = constants.hue != 0.0f || constants.luminance != 1.0f || constants.chroma != 1.0f;
    ::Media::writeConstants(*resource->constants, constants);
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    // Draws the input into the result with the constants just written, and no blend state.
    resource->adjust.draw(*result, *image, resource->constants.get(), nullptr);
    return result;
}

} // namespace Effect
