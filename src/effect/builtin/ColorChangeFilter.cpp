/*
 * Changes pixels near one colour to another on the GPU. The registered "クロマキー" prototype first
 * builds a key map of the pixels near the "before" colour. One pixel-shader pass then reads the
 * image and that map and writes a new buffer, using both colours converted to YUV. The edge-range
 * radius decides whether the plain or the edge-corrected shader draws. The GPU resource that holds
 * both shaders and the constant buffer is shared between instances.
 */
#include "effect/builtin/ColorChangeFilter.h"

#include "effect/ColorSpace.h"
#include "effect/EffectService.h"
#include "effect/builtin/ChromaKeyFilter.h"
#include "effect/builtin/ColorFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/ColorChange_changeEdge_ps.h"
#include "shaders/ColorChange_change_ps.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cassert>

namespace Effect {

namespace {

// Field order mirrors the shader's constant buffer. Six floats, range, divie and correct take 36
// bytes, and unused pads that to the asserted 48.
struct ChangeConstants {
    float afterY;
    float afterU;
    float afterV;
    float beforeY;
    float beforeU;
    float beforeV;
    // Window radius r. divie is one over the window's pixel count: for r 1 the window is 3 by 3,
    // so divie is 1/9.
    int32_t range;
    float divie;
    float correct;
    float unused[3];
};
static_assert(sizeof(ChangeConstants) == 48);

// Looks up the effect registry singleton and returns its default ChromaKeyFilter. If there is no
// registry it throws System::Exception instead of returning.
const ChromaKeyFilter& sharedChromaKey()
{
    EffectService* registry = System::Singleton<EffectService>::find();
    if (!registry) {
        throw System::Exception::fromMessage("Effect::ColorChangeFilter::filterVideo", "default effect not found",
                                             "no effect registry");
    }
    return registry->getDefaultEffect<ChromaKeyFilter>(ChromaKeyFilter::effectName);
}

} // namespace

// Loads both shaders and makes a constant buffer with no initial data, sized for ChangeConstants.
ColorChangeFilter::CommonResource::CommonResource()
{
    change.loadFromMemory(ColorChange_change_ps);
    changeEdge.loadFromMemory(ColorChange_changeEdge_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(ChangeConstants));
}

ColorChangeFilter::CommonResource::~CommonResource() = default;

ColorChangeFilter::ColorChangeFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = colorCategory;
}

// The input comes back untouched when there is no image or texture, no GPU resource, or when
// either colour is set to none.
EffectBase::ImagePtr ColorChangeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource || before.none || after.none) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    // The passes below draw on the GPU, so the caller must hold the Direct3DService lock. This is
    // checked only in debug builds.
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    const int r = FilterPasses::nearest(edgeRange.getValue(context));
    const ::Media::RGBF from = before.getColor(context);
    const ImagePtr map = sharedChromaKey().createKeyMap(*image, from, static_cast<float>(hueRange.getValue(context)),
                                                        static_cast<float>(saturationRange.getValue(context)), r, {});
    const auto to = ColorSpace::toYuv(after.getColor(context));
    const auto key = ColorSpace::toYuv(from);
    const float window = static_cast<float>(2 * r + 1);
    // The key's Y is floored at 0.001, so a black key (Y 0) is passed as 0.001 and not as 0.
    const ChangeConstants constants = {to[0],
                                       to[1],
                                       to[2],
                                       std::max(key[0], 0.001f),
                                       key[1],
                                       key[2],
                                       r,
                                       1.0f / (window * window),
                                       colorCorrection.value ? 1.0f : 0.0f,
                                       {}};
    // The output is a new buffer of the input's size. r below 1 (for example edge range 0) selects
    // the plain change shader, and any other r selects changeEdge.
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    ::Media::GpuPass(r < 1 ? resource->change : resource->changeEdge)
        .constants(*resource->constants, constants)
        .input(*image)
        .input(*map)
        .target(*result)
        .draw();
    return result;
}

} // namespace Effect
