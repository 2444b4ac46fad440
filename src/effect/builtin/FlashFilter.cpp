#include "effect/builtin/FlashFilter.h"

#include "effect/builtin/BlurFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace Effect {

using namespace FilterPasses;

namespace {

// How far the rays reach toward the centre, in percent.
constexpr float flashAmount = 75.0f;

const EffectItemSelect::SharedList& modes()
{
    static const EffectItemSelect::SharedList list = [] {
        EffectItemSelect::SharedList names;
        names.append(0, L"前方に合成");
        names.append(1, L"後方に合成");
        names.append(2, L"光成分のみ");
        return names;
    }();
    return list;
}

} // namespace

FlashFilter::FlashFilter() : EffectBase(effectName, KindFilter, MediaVideo), mode(items, L"合成モード", &modes(), 0)
{
    category = L"光効果";
}

EffectBase::ImagePtr FlashFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture()) {
        return image;
    }
    const auto fx = static_cast<float>(x.getValue(context));
    const auto fy = static_cast<float>(y.getValue(context));
    const auto s = static_cast<float>(strength.getValue(context) / 100.0);
    float e = 0.0f;
    float f = 0.0f;
    const BlurFilter::Canvas canvas =
        BlurFilter::canvasOf(image->width, image->height, e, f, flashAmount, fx, fy, fixedSize.value);
    context.view.cx += e;
    context.view.cy += f;
    // Rays from a centre far off grow the canvas to many times the frame, which may show a part.
    const auto part = context.shownPart(*this, static_cast<uint32_t>(canvas.right - canvas.left),
                                        static_cast<uint32_t>(canvas.bottom - canvas.top));
    ImagePtr flash;
    if (s == 0.0f) {
        // No light: only the canvas the rays would have grown.
        flash = part ? transparentCanvas(part->width, part->height)
                     : transparentCanvas(static_cast<uint32_t>(canvas.right - canvas.left),
                                         static_cast<uint32_t>(canvas.bottom - canvas.top));
    } else {
        // The colour and the strength act on each pixel alone and the rays only average pixels:
        // applied to the picture they cost its size, not the grown canvas's.
        ImagePtr light;
        if (!color.none) {
            const ::Media::RGBF rgb = color.getColor(context);
            const float k = std::min(s, 1.0f);
            const float tint[4] = {rgb.r * k, rgb.g * k, rgb.b * k, k};
            light = silhouette(*image, tint);
        } else if (s < 1.0f) {
            light = image->clone();
            const float scale[4] = {0.0f, 0.0f, 0.0f, s};
            fill(*light, scale, BlendMultiply);
        }
        flash = sharedRadialBlur().blurCanvas(light ? *light : *image, flashAmount, fx, fy, canvas, part);
    }
    if (mode.value == 0 || mode.value == 1) {
        // Flash pixel p shows the picture's texel p plus the canvas's (or part's) corner.
        const int dx = canvas.left + (part ? static_cast<int>(part->left) : 0);
        const int dy = canvas.top + (part ? static_cast<int>(part->top) : 0);
        // Both blends leave the flash alone where the picture is transparent.
        offsetCopyCovered(*flash, *image, dx, dy, mode.value == 0 ? BlendAddUnder : BlendOver);
    }
    return flash;
}

} // namespace Effect
