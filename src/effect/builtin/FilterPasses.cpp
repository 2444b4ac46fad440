/*
 * Wraps the shared shader list in small drawing steps. Each pass sets the shared constants,
 * fetches a blend state by index and draws one of the general shaders into a target, optionally
 * reading a source. silhouette and brightPass allocate a new buffer and draw with BlendOff, while
 * the copy and fill passes draw into a buffer the caller owns. The blur getters fetch registered
 * default effects from the effect registry.
 */
#include "effect/builtin/FilterPasses.h"

#include "effect/EffectService.h"
#include "effect/builtin/BlurFilter.h"
#include "effect/builtin/BokashiFilter.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace Effect::FilterPasses {

namespace {

// The constants go to the shared buffer before the draw. Every pass in this file uses that one
// buffer, so the passes run one after another under the GPU lock.
void draw(size_t shader, ::Media::ResourceBuffer& target, ::Media::ResourceBuffer* source, const void* constants,
          size_t blend)
{
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    Resource::ShaderList& shaders = resources.shaders;
    shaders.setSharedConstants(constants);
    const Gpu::BlendState* state = resources.blendStates.get(blend);
    // A null source draws the shader with no input, as fill does.
    if (source) {
        shaders.general(shader).draw(target, *source, &shaders.sharedConstantBuffer(), state);
    } else {
        shaders.general(shader).draw(target, &shaders.sharedConstantBuffer(), state);
    }
}

EffectService& registry(const char* place)
{
    EffectService* service = System::Singleton<EffectService>::find();
    if (!service) {
        // A missing registry throws, naming the caller given in place.
        throw System::Exception::fromMessage(place, "default effect not found", "no effect registry");
    }
    return *service;
}

} // namespace

int nearest(double value)
{
    return static_cast<int>(std::lround(value));
}

ImagePtr transparentCanvas(uint32_t width, uint32_t height)
{
    auto canvas = std::make_unique<::Media::ResourceBuffer>(width, height);
    // Pooled textures keep what they held before.
    constexpr float transparent[4] = {0, 0, 0, 0};
    // A buffer without a texture is returned uncleared.
    if (canvas->hasTexture()) {
        canvas->clear(transparent);
    }
    return canvas;
}

void offsetCopy(::Media::ResourceBuffer& target, ::Media::ResourceBuffer& source, int dx, int dy, size_t blend)
{
    int32_t constants[4] = {dx, dy, 0, 0};
    draw(Resource::ShaderList::OffsetCopy, target, &source, constants, blend);
}

void offsetCopyCovered(::Media::ResourceBuffer& target, ::Media::ResourceBuffer& source, int dx, int dy, size_t blend)
{
    // Target pixel p reads source texel p + (dx, dy).
    const int64_t left = std::max<int64_t>(0, -int64_t{dx});
    const int64_t top = std::max<int64_t>(0, -int64_t{dy});
    const int64_t right = std::min<int64_t>(target.width, int64_t{source.width} - dx);
    const int64_t bottom = std::min<int64_t>(target.height, int64_t{source.height} - dy);
    // Example: target 200 x 100, source 100 x 100, dx = -50, dy = 0 gives left 50, top 0, right
    // min(200, 150) = 150 and bottom 100, so only columns 50..150 are drawn. With no overlap
    // nothing is drawn. The 64-bit arithmetic keeps the negations and differences from overflowing
    // int.
    if (right <= left || bottom <= top) {
        return;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    Resource::ShaderList& shaders = resources.shaders;
    const int32_t constants[4] = {dx, dy, 0, 0};
    shaders.setSharedConstants(constants);
    const Gpu::Viewport area{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                             static_cast<float>(bottom - top)};
    shaders.general(Resource::ShaderList::OffsetCopy)
        .drawArea(target, source, &shaders.sharedConstantBuffer(), resources.blendStates.get(blend), area);
}

void fill(::Media::ResourceBuffer& target, const float rgba[4], size_t blend)
{
    draw(Resource::ShaderList::SolidColor, target, nullptr, rgba, blend);
}

ImagePtr silhouette(::Media::ResourceBuffer& source, const float rgba[4])
{
    auto result = std::make_unique<::Media::ResourceBuffer>(source.width, source.height);
    // BlendOff replaces whatever the new buffer held.
    draw(Resource::ShaderList::AlphaTint, *result, &source, rgba, BlendOff);
    return result;
}

ImagePtr brightPass(::Media::ResourceBuffer& source, float threshold, float ratio, float limit)
{
    auto result = std::make_unique<::Media::ResourceBuffer>(source.width, source.height);
    // Threshold, ratio and limit fill the first three constant slots; the fourth is zero.
    const float constants[4] = {threshold, ratio, limit, 0};
    draw(Resource::ShaderList::BrightPass, *result, &source, constants, BlendOff);
    return result;
}

const BokashiFilter& sharedBoxBlur()
{
    return registry("Effect::FilterPasses::sharedBoxBlur").getDefaultEffect<BokashiFilter>(BokashiFilter::effectName);
}

const BlurFilter& sharedRadialBlur()
{
    return registry("Effect::FilterPasses::sharedRadialBlur").getDefaultEffect<BlurFilter>(BlurFilter::effectName);
}

} // namespace Effect::FilterPasses
