/*
 * Builds a glow from the bright part of the picture. A bright pass extracts the light and an
 * optional colour recolours it. The light is added onto a transparent canvas that is larger than
 * the picture by the spread on each side, unless the size is fixed. Shape 0 adds two blurred
 * copies; the other shapes add streaks through addStreak, which uses the per-pixel streak shader
 * or the shared slide passes. The canvas is then box-blurred, and the picture may be added under
 * it.
 */
#include "effect/builtin/GlowFilter.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Streak_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

using namespace FilterPasses;

namespace {

struct StreakConstants {
    float offset[2];
    float step[2];
    float stepRatio;
    int32_t sampleNum;
    float unused[2];
};
static_assert(sizeof(StreakConstants) == 32);

// The names get the values 0 to 6 in list order, and these are the cases of the switch in
// filterVideo; the list is built once, on first use.
const EffectItemSelect::SharedList& shapes()
{
    static const EffectItemSelect::SharedList list = [] {
        EffectItemSelect::SharedList names;
        int value = 0;
        for (const wchar_t* name :
             {L"通常", L"クロス(4本)", L"クロス(6本)", L"クロス(8本)", L"クロス(10本)", L"クロス(12本)", L"ライン"}) {
            names.append(value++, name);
        }
        return names;
    }();
    return list;
}

// Offsets that centre a picture of one size on a canvas of another.
int centring(uint32_t picture, uint32_t canvas)
{
    // Truncates toward zero: a picture of 100 on a canvas of 140 gives -20, and 101 on 140 gives
    // -19.
    return (static_cast<int>(picture) - static_cast<int>(canvas)) / 2;
}

} // namespace

GlowFilter::CommonResource::CommonResource()
{
    streak.loadFromMemory(Streak_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(StreakConstants));
}

GlowFilter::CommonResource::~CommonResource() = default;

GlowFilter::GlowFilter() : EffectBase(effectName, KindFilter, MediaVideo), shape(items, L"形状", &shapes(), 1)
{
    category = L"光効果";
}

void GlowFilter::addStreak(::Media::ResourceBuffer& canvas, ::Media::ResourceBuffer& light, float length,
                           float backward, float degrees) const
{
    if (!(length > 0.0f)) {
        return;
    }
    const auto lw = static_cast<float>(light.width);
    const auto lh = static_cast<float>(light.height);
    // The sample count is capped by the light's diagonal but is never below 5. A 30×40 light with
    // length 200 gives 50 samples 4 apart, and length 3 gives 5 samples 0.6 apart.
    const int n = std::max(static_cast<int>(std::ceil(std::min(std::hypot(lw, lh), length))), 5);
    const float radians = degrees * 0.017453292f;
    const float perSample = length / static_cast<float>(n);
    // At 0 degrees the step (-sin, cos) points along +Y; the slide passes get the same step and
    // the same backward share.
    if (n >= StreakSlide::fromSamples) {
        resource->slide.add(canvas, light, n, -std::sin(radians) * perSample, std::cos(radians) * perSample, backward,
                            StreakSlide::easeOut, false);
        return;
    }
    // The float offset centres the light on the canvas, keeping the half texel that centring drops
    // for odd differences.
    const StreakConstants constants = {
        {(lw - static_cast<float>(canvas.width)) / 2.0f, (lh - static_cast<float>(canvas.height)) / 2.0f},
        {-std::sin(radians) * perSample, std::cos(radians) * perSample},
        backward,
        n,
        {0, 0}};
    ::Media::writeConstants(*resource->constants, constants);
    resource->streak.draw(canvas, light, resource->constants.get(),
                          System::Singleton<Resource::ResourceService>::get().blendStates.get(BlendAddOver));
}

EffectBase::ImagePtr GlowFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    const int form = shape.value;
    // The gain is strength/100 × 32, four times that for the soft glow: strength 40 gives 12.8, or
    // 51.2 for shape 0.
    const auto k = static_cast<float>(strength.getValue(context) / 100.0 * 32.0 * (form == 0 ? 4.0 : 1.0));
    ImagePtr light = brightPass(*image, static_cast<float>(threshold.getValue(context) / 100.0), k, k);
    if (!color.none) {
        const ::Media::RGBF rgb = color.getColor(context);
        const float tint[4] = {rgb.r, rgb.g, rgb.b, 1.0f};
        fill(*light, tint, BlendRecolour);
    }
    const int d = nearest(spread.getValue(context));
    // Spread 50 makes the canvas 100 wider and taller; a negative spread grows nothing.
    const uint32_t grow = fixedSize.value ? 0 : 2 * static_cast<uint32_t>(std::max(d, 0));
    ImagePtr canvas = transparentCanvas(image->width + grow, image->height + grow);
    const auto g = static_cast<float>(d);
    const auto r = static_cast<float>(ratio.getValue(context) / 100.0);
    // The ratio scales the spread into the length of the secondary streaks; shapes 2 and 4 use the
    // ratio as the backward share instead.
    const float j = r * g;
    const auto a = static_cast<float>(angle.getValue(context));
    switch (form) {
    case 0: {
        // The spread is split between two layers: d/2 for the expanding blur, and the rest for a
        // box blur of that result. A spread of 51 gives 25 and 26, and both layers are added at
        // the centre.
        ImagePtr blurred = sharedBoxBlur().blur(std::move(light), d / 2, 0.0f, BlurMode::Expand);
        offsetCopy(*canvas, *blurred, centring(blurred->width, canvas->width),
                   centring(blurred->height, canvas->height), BlendAddOver);
        ImagePtr boxed = sharedBoxBlur().boxBlur(std::move(blurred), static_cast<unsigned>(std::max(d - d / 2, 0)));
        offsetCopy(*canvas, *boxed, centring(boxed->width, canvas->width), centring(boxed->height, canvas->height),
                   BlendAddOver);
        break;
    }
    // Cases 1, 3 and 5 alternate full-length and ratio-length streaks at 90, 45 and 30 degree
    // steps; cases 2 and 4 space equal streaks 120 and 72 degrees apart.
    case 1:
        addStreak(*canvas, *light, g, 1, a);
        addStreak(*canvas, *light, j, 1, a + 90);
        break;
    case 2:
        for (const float turn : {0.0f, 120.0f, -120.0f}) {
            addStreak(*canvas, *light, g, r, a + turn);
        }
        break;
    case 3:
        addStreak(*canvas, *light, g, 1, a);
        addStreak(*canvas, *light, j, 1, a + 45);
        addStreak(*canvas, *light, g, 1, a + 90);
        addStreak(*canvas, *light, j, 1, a - 45);
        break;
    case 4:
        for (int i = 0; i < 5; ++i) {
            addStreak(*canvas, *light, g, r, a + 72.0f * static_cast<float>(i));
        }
        break;
    case 5:
        for (int i = 0; i < 6; ++i) {
            addStreak(*canvas, *light, i % 2 ? j : g, 1, a + 30.0f * static_cast<float>(i));
        }
        break;
    case 6:
        // The line is a single ratio-length streak across the angle.
        addStreak(*canvas, *light, j, 1, a + 90);
        break;
    default:
        break;
    }
    const int b = nearest(blur.getValue(context));
    if (b > 0) {
        canvas = sharedBoxBlur().boxBlur(std::move(canvas), static_cast<unsigned>(b));
    }
    // The picture goes under the light, centred on the canvas, which may be larger than the
    // picture.
    if (!lightOnly.value) {
        offsetCopy(*canvas, *image, centring(image->width, canvas->width), centring(image->height, canvas->height),
                   BlendAddUnder);
    }
    return canvas;
}

} // namespace Effect
