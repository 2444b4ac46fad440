/*
 * Keys out colour in two GPU passes. First createKeyMap turns the key colour into YUV terms,
 * writes them to the shared constant buffer and draws a key-map image of the input's size. Then
 * filterVideo combines the input with that map into a new image. It uses the plain combine stage
 * when the rounded edge range is below 1, and the edge-corrected stage otherwise. The shaders and
 * the constant buffer live in the shared CommonResource, and every draw needs the GPU lock.
 */
#include "effect/builtin/ChromaKeyFilter.h"

#include "effect/ColorSpace.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/ChromaKey_combineEdge_ps.h"
#include "shaders/ChromaKey_combine_ps.h"
#include "shaders/ChromaKey_keyMap_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Laid out as the key-map stage reads it. Its 48 bytes are three 16-byte rows, and the unused tail
// pads the third row.
struct KeyConstants {
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int32_t range;
    // 1 / window², the weight of each texel in the square of side 2·edgeRange+1. Example:
    // edgeRange 1 gives a window of 3 and a weight of 1/9.
    float divie;
    float correct;
    float transparent;
    float unused[2];
};
static_assert(sizeof(KeyConstants) == 48);

} // namespace

ChromaKeyFilter::CommonResource::CommonResource()
{
    keyMap.loadFromMemory(ChromaKey_keyMap_ps);
    combine.loadFromMemory(ChromaKey_combine_ps);
    combineEdge.loadFromMemory(ChromaKey_combineEdge_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(KeyConstants));
}

ChromaKeyFilter::CommonResource::~CommonResource() = default;

ChromaKeyFilter::ChromaKeyFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = keyCategory;
}

EffectBase::ImagePtr ChromaKeyFilter::createKeyMap(::Media::ResourceBuffer& image, const ::Media::RGBF& key,
                                                   float hueRange, float saturationRange, int edgeRange,
                                                   Corrections corrections) const
{
    assert(resource);
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    const auto yuv = ColorSpace::toYuv(key);
    // Saturation is the length of (U, V). The floor keeps a grey or black key at a non-zero
    // saturation, so the saturation window built from it is not zero.
    const float keyS = std::max(std::hypot(yuv[1], yuv[2]), 0.001f);
    const float window = static_cast<float>(2 * edgeRange + 1);
    // Hue is atan2(V, U) / π, in [-1, 1]. The ranges come from the 0..256 items divided by 256;
    // for example a hue range of 16 becomes 0.0625. The transparent term is 0 when transparency
    // correction is on and 1 when it is off.
    const KeyConstants constants = {static_cast<float>(std::atan2(yuv[2], yuv[1]) / 3.14159265358979323846),
                                    keyS,
                                    hueRange / 256.0f,
                                    saturationRange * keyS / 256.0f,
                                    yuv[1],
                                    yuv[2],
                                    edgeRange,
                                    1.0f / (window * window),
                                    corrections.color ? 1.0f : 0.0f,
                                    corrections.transparency ? 0.0f : 1.0f,
                                    {}};
    ::Media::writeConstants(*resource->constants, constants);
    auto map = std::make_unique<::Media::ResourceBuffer>(image.width, image.height);
    // The key-map pass reads the input and writes the new map without blending.
    resource->keyMap.draw(*map, image, resource->constants.get(), nullptr);
    return map;
}

EffectBase::ImagePtr ChromaKeyFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // With no texture, no resource or a key of none, the input passes through unchanged.
    if (!image || !image->hasTexture() || !resource || key.none) {
        return image;
    }
    // Rounded once and used for both passes, so the map's window and the choice of combine stage
    // agree.
    const int r = FilterPasses::nearest(edgeRange.getValue(context));
    const ImagePtr map = createKeyMap(*image, key.getColor(context), static_cast<float>(hueRange.getValue(context)),
                                      static_cast<float>(saturationRange.getValue(context)), r,
                                      {.color = colorCorrection.value, .transparency = transparencyCorrection.value});
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    (r < 1 ? resource->combine : resource->combineEdge).draw(*result, *image, *map, nullptr);
    return result;
}

} // namespace Effect
