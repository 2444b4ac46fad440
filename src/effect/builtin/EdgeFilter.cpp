/*
 * Draws the picture's colour, luma or alpha edges in one colour with a single pixel-shader pass.
 * procItemEvent turns one check off when a change leaves both the luma and alpha checks on.
 * filterVideo writes the colour, threshold and strength into the shared constant buffer and picks
 * the shader from the checks.
 */
#include "effect/builtin/EdgeFilter.h"

#include "edit/UpdateSection.h"
#include "effect/builtin/ChromaKeyFilter.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/Edge_alphaEdge_ps.h"
#include "shaders/Edge_colorEdge_ps.h"
#include "shaders/Edge_luminanceEdge_ps.h"

#include <cassert>

namespace Effect {

namespace {

struct EdgeConstants {
    float color[4];
    float limit;
    float ratio;
    float unused[2];
};
// Six used floats, padded to 32 bytes.
static_assert(sizeof(EdgeConstants) == 32);

} // namespace

EdgeFilter::CommonResource::CommonResource()
{
    colorEdge.loadFromMemory(Edge_colorEdge_ps);
    luminanceEdge.loadFromMemory(Edge_luminanceEdge_ps);
    alphaEdge.loadFromMemory(Edge_alphaEdge_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(EdgeConstants));
}

EdgeFilter::CommonResource::~CommonResource() = default;

EdgeFilter::EdgeFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = keyCategory;
    luminanceEdge.notifyChange = true;
    alphaEdge.notifyChange = true;
}

bool EdgeFilter::procItemEvent(const ItemEvent& event)
{
    if (event.type != ItemEvent::ItemChanged) {
        return false;
    }
    EffectItem* const* changed = std::get_if<EffectItem*>(&event.argument);
    const bool checkChanged = changed && (*changed == &luminanceEdge || *changed == &alphaEdge);
    if (checkChanged && luminanceEdge.value && alphaEdge.value) {
        (*changed == &alphaEdge ? luminanceEdge : alphaEdge).value = false;
        if (event.scope) {
            event.scope->refreshItemWindows();
        }
    }
    // Reports true for every item change, not only for the two checks.
    return true;
}

EffectBase::ImagePtr EdgeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    const ::Media::RGBF rgb = color.getColor(context);
    // The percent items become fractions, and the edge colour is opaque.
    const EdgeConstants constants = {{rgb.r, rgb.g, rgb.b, 1.0f},
                                     static_cast<float>(threshold.getValue(context) / 100.0),
                                     static_cast<float>(strength.getValue(context) / 100.0),
                                     {}};
    ::Media::writeConstants(*resource->constants, constants);
    ::Media::PixelShader& shader =
        luminanceEdge.value ? resource->luminanceEdge : (alphaEdge.value ? resource->alphaEdge : resource->colorEdge);
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    // Drawn with no blend state into a new buffer of the picture's size.
    shader.draw(*result, *image, resource->constants.get(), nullptr);
    return result;
}

} // namespace Effect
