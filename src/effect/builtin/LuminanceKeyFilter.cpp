/*
 * Turns luma into transparency on the GPU by running the luminance-key pixel shader from the
 * effect's shared GPU resource. Each frame packs the selected mode, reference and range into the
 * shared constant buffer. It then draws the input into a new buffer of the same size.
 */
#include "effect/builtin/LuminanceKeyFilter.h"

#include "effect/builtin/BuiltinTables.h"
#include "effect/builtin/ChromaKeyFilter.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/LuminanceKey_ps.h"

#include <cassert>

namespace Effect {

namespace {

// Packed as one 16-byte constant register; the trailing float only pads it, as the static_assert
// checks.
struct LuminanceKeyConstants {
    int32_t type;
    float offset;
    float range;
    float unused;
};
static_assert(sizeof(LuminanceKeyConstants) == 16);

} // namespace

LuminanceKeyFilter::CommonResource::CommonResource()
{
    luminanceKey.loadFromMemory(LuminanceKey_ps);
}

LuminanceKeyFilter::LuminanceKeyFilter()
    : EffectBase(effectName, KindFilter, MediaVideo), mode(items, L"モード", &BuiltinTables::luminanceKeyModeList(), 0)
{
    category = keyCategory;
}

EffectBase::ImagePtr LuminanceKeyFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // With no texture or no GPU resource, the picture passes through unchanged.
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // Both numbers are divided by 4096: the default reference 2048 becomes 0.5 and the default
    // range 512 becomes 0.125.
    const LuminanceKeyConstants constants = {mode.value, static_cast<float>(reference.getValue(context) / 4096.0),
                                             static_cast<float>(range.getValue(context) / 4096.0), 0};
    // The shared buffer holds one block at a time, so it is filled right before the draw that
    // reads it.
    resources.shaders.setSharedConstants(&constants);
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    resource->luminanceKey.draw(*result, *image, &resources.shaders.sharedConstantBuffer(), nullptr);
    return result;
}

} // namespace Effect
