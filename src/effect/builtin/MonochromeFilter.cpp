/*
 * Moves every pixel's colour towards the chosen colour with one pixel shader and a constant buffer
 * that the effect's shared resource owns. Each frame turns the strength and the colour into
 * constants, writes them into that buffer and draws the input into a new buffer of the same size.
 */
#include "effect/builtin/MonochromeFilter.h"

#include "effect/ColorSpace.h"
#include "effect/builtin/ColorFilter.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/Monochrome_ps.h"

#include <cassert>

namespace Effect {

namespace {

struct MonochromeConstants {
    float level[4];
    float yuv[3];
    float unused;
};
// Two 16-byte registers: four levels, then the colour's YUV plus padding.
static_assert(sizeof(MonochromeConstants) == 32);

} // namespace

MonochromeFilter::CommonResource::CommonResource()
{
    monochrome.loadFromMemory(Monochrome_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(MonochromeConstants));
}

MonochromeFilter::CommonResource::~CommonResource() = default;

MonochromeFilter::MonochromeFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = colorCategory;
}

EffectBase::ImagePtr MonochromeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    // Strength 0…100 becomes 0…1, so 50 gives d = 0.5.
    const auto d = static_cast<float>(strength.getValue(context) / 100.0);
    const auto yuv = ColorSpace::toYuv(color.getColor(context));
    // The first level is 0 when luma is kept, so only the second and third levels carry d; with
    // luma not kept and d = 0.5, the levels are {0.5, 0.5, 0.5, 0}.
    const MonochromeConstants constants = {{keepLuminance.value ? 0.0f : d, d, d, 0.0f}, {yuv[0], yuv[1], yuv[2]}, 0};
    ::Media::writeConstants(*resource->constants, constants);
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    resource->monochrome.draw(*result, *image, resource->constants.get(), nullptr);
    return result;
}

} // namespace Effect
