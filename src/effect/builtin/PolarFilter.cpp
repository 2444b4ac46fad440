#include "effect/builtin/PolarFilter.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Polar_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace Effect {

namespace {

static_assert(sizeof(PolarFilter::Constants) == 32);

// Linear, repeating mirrored along the circle, transparent beyond the picture's height.
constexpr size_t mirrorBorderSampler = 4;
constexpr double twoPi = 2 * std::numbers::pi;

} // namespace

PolarFilter::CommonResource::CommonResource()
{
    polar.loadFromMemory(Polar_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}

PolarFilter::CommonResource::~CommonResource() = default;

PolarFilter::Constants PolarFilter::constantsFor(uint32_t width, uint32_t height, double centerWidth, double zoom,
                                                 double angle, double spiral)
{
    const double radius = zoom / 100 * (width + height) / std::numbers::pi + centerWidth;
    double degrees = std::fmod(angle, 360.0);
    if (degrees < 0) {
        degrees += 360;
    }
    const double turn = spiral * twoPi / (radius - centerWidth);
    Constants constants = {};
    constants.rsize = static_cast<float>(radius);
    constants.offset = static_cast<float>(centerWidth);
    // 3.5 pi: the picture's left edge points straight up, and whole turns keep the angle positive.
    constants.pix = static_cast<float>(degrees * std::numbers::pi / 180 + 10.995574287564276);
    constants.pia = static_cast<float>(turn);
    constants.pio = static_cast<float>(std::min(std::fabs(turn * width * 2.8284271247461903 / twoPi), double(width)));
    constants.kx = static_cast<float>(width / twoPi);
    constants.ky = static_cast<float>((height + centerWidth) / radius);
    return constants;
}

EffectBase::ImagePtr PolarFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource || image->width == 0 || image->height == 0) {
        return image;
    }
    const double zoomValue = std::clamp(zoom.getValue(context), 100.0, 800.0);
    const Constants constants =
        constantsFor(image->width, image->height, std::clamp(centerWidth.getValue(context), 0.0, 2000.0), zoomValue,
                     angle.getValue(context), spiral.getValue(context));
    const auto side = static_cast<uint32_t>(
        std::min(std::ceil(2.0 * constants.rsize), static_cast<double>(::Media::ResourceBuffer::maxSize)));
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    context.view.cx = 0;
    context.view.cy = 0;
    auto result = ::Media::ResourceBuffer::create(side, side, image->getFormat());
    // The pass writes every texel with blending off: a zero fill first would be a whole pass more
    // over a canvas of up to 16384 x 16384.
    result->discard();
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(mirrorBorderSampler));
    ::Media::GpuPass(resource->polar).constants(*resource->constants, constants).input(*image).target(*result).draw();
    return result;
}

} // namespace Effect
