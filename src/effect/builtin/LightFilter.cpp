/*
 * Adds an inner light on the picture and an outer glow around it, with the ratio moving strength
 * between the two. Each light is a vertical and then a horizontal window sum over 2 × spread + 1
 * texels, drawn by the CommonResource passes through one shared constant buffer. From
 * runningSumsFrom on, lightBySums does the same with the shared blur's running-sum compute passes.
 * The outer glow replaces the picture with a canvas larger by the spread on each side, with the
 * picture drawn over it.
 */
#include "effect/builtin/LightFilter.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/LightBox_backlightTint_ps.h"
#include "shaders/LightBox_backlightVertical_ps.h"
#include "shaders/LightBox_innerHorizontal_ps.h"
#include "shaders/LightBox_innerVertical_ps.h"
#include "shaders/LightBox_outerHorizontal_ps.h"
#include "shaders/LightBox_outerVertical_ps.h"

#include <cassert>

namespace Effect {

using namespace FilterPasses;

namespace {

// Constant buffer of the window passes; divive holds the factor each pass is given. Padded to 32
// bytes.
struct LightConstants {
    float color[4];
    int32_t range;
    float divive;
    float unused[2];
};
static_assert(sizeof(LightConstants) == 32);

} // namespace

LightFilter::CommonResource::CommonResource()
{
    // In the order of Pass.
    ::Media::loadShaders(passes, {LightBox_outerHorizontal_ps, LightBox_outerVertical_ps, LightBox_innerHorizontal_ps,
                                  LightBox_innerVertical_ps, LightBox_backlightVertical_ps});
    backlightTint.loadFromMemory(LightBox_backlightTint_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(LightConstants));
}

LightFilter::CommonResource::~CommonResource() = default;

LightFilter::LightFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"光効果";
}

EffectBase::ImagePtr LightFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    const auto s = static_cast<float>(strength.getValue(context) / 100.0);
    const int size = std::max(nearest(spread.getValue(context)), 0);
    const auto k = static_cast<float>(ratio.getValue(context) / 100.0);
    float inner = s;
    float outer = s;
    // A positive ratio weakens the inner light and a negative one the outer. Strength 100 with
    // ratio 30 gives inner 0.7 and outer 1; ratio -30 gives inner 1 and outer 0.7.
    if (k > 0.0f) {
        inner = (1.0f - k) * s;
    } else if (k < 0.0f) {
        outer = (1.0f + k) * s;
    }
    const ::Media::RGBF rgb = color.getColor(context);
    LightConstants constants = {{rgb.r, rgb.g, rgb.b, 1.0f}, size, 0.0f, {0, 0}};
    // Window width: a spread of 3 gives 7 texels.
    const auto n = static_cast<float>(2 * size + 1);
    // Each pass rewrites the one constant buffer before it draws.
    const auto draw = [&](Pass pass, ::Media::ResourceBuffer& target, ::Media::ResourceBuffer& source, float divive,
                          const Gpu::BlendState* blend) {
        constants.divive = divive;
        ::Media::writeConstants(*resource->constants, constants);
        resource->passes[pass].draw(target, source, resource->constants.get(), blend);
    };
    if (size >= runningSumsFrom) {
        return lightBySums(std::move(image), size, inner, outer, rgb);
    }
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    const uint32_t w = image->width;
    const uint32_t h = image->height;
    // Columns are averaged over n. Rows are then scaled by the inner strength over n, halved
    // unless backlight is on, and added onto the picture.
    if (inner > 0.0f) {
        ::Media::ResourceBuffer columns(w, h);
        draw(backlight.value ? BacklightVertical : InnerVertical, columns, *image, 1.0f / n, nullptr);
        draw(InnerHorizontal, *image, columns, backlight.value ? inner / n : inner / (2.0f * n),
             resources.blendStates.get(BlendAddOnOpaque));
    }
    if (outer > 0.0f) {
        // The columns grow by 2 × spread in height, and the glow grows in both directions, so the
        // light reaches beyond the picture.
        const uint32_t margin = 2 * static_cast<uint32_t>(size);
        ::Media::ResourceBuffer columns(w, h + margin);
        draw(OuterVertical, columns, *image, 1.0f / n, nullptr);
        auto glow = std::make_unique<::Media::ResourceBuffer>(w + margin, h + margin);
        draw(OuterHorizontal, *glow, columns, outer / n, nullptr);
        // The picture goes over the glow at (-spread, -spread), which centres it on a canvas that
        // is larger by the spread on each side.
        offsetCopy(*glow, *image, -size, -size, BlendOver);
        image = std::move(glow);
    }
    return image;
}

// The same sums as the window passes, as averages of the registered blur's running-sum passes
// with the light's colour and strength folded into a tint between them.
EffectBase::ImagePtr LightFilter::lightBySums(ImagePtr image, int size, float inner, float outer,
                                              const ::Media::RGBF& rgb) const
{
    const BokashiFilter& box = sharedBoxBlur();
    // Passes 3 and 2 make the inner light and passes 1 and 0 the outer one, each doing columns
    // first and then rows.
    auto& passes = box.getCommonResource()->computePasses;
    const uint32_t w = image->width;
    const uint32_t h = image->height;
    const auto range = static_cast<uint32_t>(size);
    if (inner > 0.0f) {
        // The compute passes take ownership of their input, so they get a clone and the picture
        // stays available for the final add.
        ImagePtr columns = box.blurComputeShader(image->clone(), passes[3], w, h, size, true);
        // The tint carries colour and strength, with the same factor in alpha, halved unless
        // backlight is on, as in the window path.
        const float scale = backlight.value ? inner : inner / 2.0f;
        const float tint[4] = {rgb.r * scale, rgb.g * scale, rgb.b * scale, scale};
        ImagePtr light;
        if (backlight.value) {
            const LightConstants constants = {{tint[0], tint[1], tint[2], tint[3]}, 0, 0.0f, {0, 0}};
            ::Media::writeConstants(*resource->constants, constants);
            light = std::make_unique<::Media::ResourceBuffer>(w, h);
            resource->backlightTint.draw(*light, *columns, resource->constants.get(), nullptr);
        } else {
            light = silhouette(*columns, tint);
        }
        // The column buffer is released before the row pass allocates its own.
        columns.reset();
        ImagePtr rows = box.blurComputeShader(std::move(light), passes[2], w, h, size, false);
        offsetCopy(*image, *rows, 0, 0, BlendAddOnOpaque);
    }
    if (outer > 0.0f) {
        // Sizes grow by 2 × spread, as in the window path.
        ImagePtr columns = box.blurComputeShader(image->clone(), passes[1], w, h + 2 * range, size, true);
        const float tint[4] = {rgb.r * outer, rgb.g * outer, rgb.b * outer, outer};
        ImagePtr light = silhouette(*columns, tint);
        columns.reset();
        ImagePtr glow = box.blurComputeShader(std::move(light), passes[0], w + 2 * range, h + 2 * range, size, false);
        offsetCopy(*glow, *image, -size, -size, BlendOver);
        image = std::move(glow);
    }
    return image;
}

} // namespace Effect
