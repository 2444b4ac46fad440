#include "effect/builtin/FlashFilter.h"

#include "effect/builtin/BlurFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <cmath>

namespace Effect {

using namespace FilterPasses;

namespace {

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
    float e = 0.0f;
    float f = 0.0f;
    ImagePtr flash = sharedRadialBlur().blur(*image, e, f, 75.0f, static_cast<float>(x.getValue(context)),
                                             static_cast<float>(y.getValue(context)), fixedSize.value);
    context.view.cx += e;
    context.view.cy += f;
    if (!color.none) {
        const ::Media::RGBF rgb = color.getColor(context);
        const float tint[4] = {rgb.r, rgb.g, rgb.b, 1.0f};
        fill(*flash, tint, BlendRecolour);
    }
    const auto s = static_cast<float>(strength.getValue(context) / 100.0);
    if (s < 1.0f) {
        const float scale[4] = {0.0f, 0.0f, 0.0f, s};
        fill(*flash, scale, BlendMultiply);
    }
    if (mode.value == 0 || mode.value == 1) {
        const float dx = (static_cast<float>(image->width) - static_cast<float>(flash->width)) / 2.0f - e;
        const float dy = (static_cast<float>(image->height) - static_cast<float>(flash->height)) / 2.0f - f;
        offsetCopy(*flash, *image, nearest(dx), nearest(dy), mode.value == 0 ? BlendAddUnder : BlendOver);
    }
    return flash;
}

} // namespace Effect
