/*
 * Adds a glow to a frame: filterVideo picks out its bright part with brightPass, optionally
 * recolours it, and adds four box-blurred copies of it onto a copy of the frame. That copy is
 * either the same size or grown by the spread on each side. addBlurredLayer blurs each copy and
 * adds it centred on the destination.
 */
#include "effect/builtin/BloomFilter.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"

#include <cassert>

namespace Effect {

using namespace FilterPasses;

BloomFilter::BloomFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"光効果";
}

void BloomFilter::addBlurredLayer(::Media::ResourceBuffer& destination, ImagePtr image, int size, bool fixed)
{
    ImagePtr blurred =
        sharedBoxBlur().blur(std::move(image), size, 0.0f, fixed ? BlurMode::FixedTransparent : BlurMode::Expand);
    // Half the size difference centres the layer on the destination.
    const int dx = (static_cast<int>(blurred->width) - static_cast<int>(destination.width)) / 2;
    const int dy = (static_cast<int>(blurred->height) - static_cast<int>(destination.height)) / 2;
    // Beyond the layer the add changes nothing: wide spreads add small layers onto a large canvas.
    offsetCopyCovered(destination, *blurred, dx, dy, BlendAddOver);
}

EffectBase::ImagePtr BloomFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture()) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    auto e = static_cast<float>(strength.getValue(context) * 0.01);
    if (e > 1.0f) {
        // Strength past 100 % rises three times as fast: a strength of 200 gives e = 3·2 − 2 = 4.
        e = 3.0f * e - 2.0f;
    }
    const float f = e * 1.25f;
    ImagePtr bright = brightPass(*image, static_cast<float>(threshold.getValue(context) * 0.01), f, f);
    if (!color.none) {
        const ::Media::RGBF rgb = color.getColor(context);
        const float tint[4] = {rgb.r, rgb.g, rgb.b, 1.0f};
        fill(*bright, tint, BlendRecolour);
    }
    const int s = nearest(spread.getValue(context));
    const bool fixed = fixedSize.value;
    ImagePtr output = fixed ? image->clone()
                            : image->createResizedCanvas(image->width + 2 * static_cast<uint32_t>(s),
                                                         image->height + 2 * static_cast<uint32_t>(s), s, s);
    image.reset();
    // Each layer's size is d % of the one before. With spread 250 and speed 0 (d = 50), the sizes
    // are 250, 125, 62, 31. With speed 60 (d = 110), they are 250, 275, 302, 332.
    const int d = nearest(speed.getValue(context)) + 50;
    int size = s;
    for (int layer = 0; layer < 3; ++layer) {
        // The first three layers blur clones so that bright can be used again; the last layer
        // takes bright itself.
        addBlurredLayer(*output, bright->clone(), size, fixed);
        size = d * size / 100;
    }
    addBlurredLayer(*output, std::move(bright), size, fixed);
    return output;
}

} // namespace Effect
