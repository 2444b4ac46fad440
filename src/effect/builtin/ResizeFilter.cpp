#include "effect/builtin/ResizeFilter.h"

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

namespace Effect {

namespace {

constexpr size_t linearClampSampler = 1;
constexpr size_t pointClampSampler = 6;

// The scaled length before the texture's limit; 0 when nothing would remain.
double scaledLength(uint32_t length, double scale)
{
    const double scaled = std::round(length * scale);
    return scaled >= 1 ? scaled : 0;
}

} // namespace

EffectBase::ImagePtr ResizeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || image->width == 0 || image->height == 0) {
        return image;
    }
    const double all = zoom.getValue(context) / 100;
    double sx = x.getValue(context) / 100;
    double sy = y.getValue(context) / 100;
    if (pixelSize.value) {
        sx = std::round(x.getValue(context)) / image->width;
        sy = std::round(y.getValue(context)) / image->height;
    }
    const double kx = all * sx;
    const double ky = all * sy;
    if (kx == 1 && ky == 1) {
        return image;
    }
    if (!(kx > 0) || !(ky > 0)) {
        return nullptr;
    }
    const double fullWidth = scaledLength(image->width, kx);
    const double fullHeight = scaledLength(image->height, ky);
    if (fullWidth == 0 || fullHeight == 0) {
        return nullptr;
    }
    // Beyond what a texture holds the middle of the picture is kept, where the object is drawn
    // around, at the asked scale.
    const auto maxSize = double(::Media::ResourceBuffer::maxSize);
    const auto width = static_cast<uint32_t>(std::min(fullWidth, maxSize));
    const auto height = static_cast<uint32_t>(std::min(fullHeight, maxSize));
    const bool cropped = fullWidth > maxSize || fullHeight > maxSize;
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // The frame may show a small part of it.
    const std::optional<ImagePart> part = context.shownPart(*this, width, height);
    auto result =
        ::Media::ResourceBuffer::create(part ? part->width : width, part ? part->height : height, image->getFormat());
    // Both draws write every texel with blending off: a zero fill first would be a whole pass more
    // over what may be the largest canvas a texture holds.
    result->discard();
    // Unscaled beyond a texture's size and not interpolated, the picture is stretched over the
    // whole output: one nearest sample a pixel.
    const bool stretched = nearest.value && !cropped;
    if (stretched && !part) {
        service.bindSampler0(resources.samplerStates.get(pointClampSampler));
        resources.shaders.general(Resource::ShaderList::SampledCopy).draw(*result, *image, nullptr);
        return result;
    }
    // The ratio, then the cropped-off texels before the kept part and the part's own place in it.
    const float placement[4] = {
        static_cast<float>(stretched ? image->width / fullWidth : 1 / kx),
        static_cast<float>(stretched ? image->height / fullHeight : 1 / ky),
        static_cast<float>(std::floor((fullWidth - width) / 2) + (part ? part->left : 0)),
        static_cast<float>(std::floor((fullHeight - height) / 2) + (part ? part->top : 0)),
    };
    resources.shaders.setSharedConstants(placement);
    service.bindSampler0(resources.samplerStates.get(nearest.value ? pointClampSampler : linearClampSampler));
    // The shader's own test for a footprint under 1.05 texels, on the same floats.
    const bool single = stretched || (std::abs(placement[0]) < 1.05f && std::abs(placement[1]) < 1.05f);
    resources.shaders.general(single ? Resource::ShaderList::ResizeSingle : Resource::ShaderList::Resize)
        .draw(*result, *image, &resources.shaders.sharedConstantBuffer(), nullptr);
    return result;
}

} // namespace Effect
