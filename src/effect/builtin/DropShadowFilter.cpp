/*
 * Builds the object's shadow. A tinted silhouette is grown by the box blur, then either handed to
 * the context as an object of its own at an offset or composited under the picture on a larger
 * canvas.
 */
#include "effect/builtin/DropShadowFilter.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cstdlib>

namespace Effect {

using namespace FilterPasses;

DropShadowFilter::DropShadowFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"装飾";
}

EffectBase::ImagePtr DropShadowFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture()) {
        return image;
    }
    const auto d = static_cast<float>(density.getValue(context) / 100.0);
    // Through the chain's 拡張色設定 when it has one.
    const ::Media::RGBF shade = color.getColor(context);
    // Premultiplied: the colour and the alpha are both scaled by the density.
    const float rgba[4] = {shade.r * d, shade.g * d, shade.b * d, d};
    ImagePtr shadow = silhouette(*image, rgba);
    const int g = nearest(spread.getValue(context));
    if (g > 0) {
        // Expand grows the shadow by g on each side, which the image offset below takes back.
        shadow = sharedBoxBlur().blur(std::move(shadow), g, 0.0f, BlurMode::Expand);
    }
    const int dx = nearest(x.getValue(context));
    const int dy = nearest(y.getValue(context));
    if (separate.value) {
        // The offset comes back also when the output throws.
        struct Moved {
            Render::RenderContext& context;
            float x, y;
            ~Moved()
            {
                context.view.x = x;
                context.view.y = y;
            }
        } moved{context, context.view.x, context.view.y};
        context.view.x += static_cast<float>(dx);
        context.view.y += static_cast<float>(dy);
        context.outputVideo(std::move(shadow));
        return image;
    }
    ImagePtr canvas = transparentCanvas(shadow->width + static_cast<uint32_t>(std::abs(dx)),
                                        shadow->height + static_cast<uint32_t>(std::abs(dy)));
    const int left = -std::max(dx, 0);
    const int top = -std::max(dy, 0);
    offsetCopy(*canvas, *shadow, left, top, BlendOff);
    // Example: image 100 wide, g = 10, dx = -40: the shadow is 120, the canvas 160, the shadow
    // sits at 0 and the image at 50, so the shadow shows 40 to the left.
    offsetCopy(*canvas, *image, left + dx - g, top + dy - g, BlendOver);
    // Shifts the centre by half the offset, +20 in the example, which is the gap between the
    // canvas's centre (80) and the picture's (100).
    context.view.cx -= static_cast<float>(dx) / 2.0f;
    context.view.cy -= static_cast<float>(dy) / 2.0f;
    return canvas;
}

} // namespace Effect
