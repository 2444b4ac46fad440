#include "effect/builtin/PolarFilter.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Polar_averaged_ps.h"
#include "shaders/Polar_oneSample_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <optional>

namespace Effect {

namespace {

static_assert(sizeof(PolarFilter::Constants) == 32);

struct PartOrigin {
    float x;
    float y;
    float unused[2];
};
static_assert(sizeof(PartOrigin) == 16);

// Linear, repeating mirrored along the circle, transparent beyond the picture's height.
constexpr size_t mirrorBorderSampler = 4;
constexpr double twoPi = 2 * std::numbers::pi;

} // namespace

PolarFilter::CommonResource::CommonResource()
{
    polar.loadFromMemory(Polar_averaged_ps);
    polarOneSample.loadFromMemory(Polar_oneSample_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
    ::Media::ConstantBufferCommon::create(partOrigin, nullptr, sizeof(PartOrigin));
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

std::pair<uint32_t, uint32_t> PolarFilter::averagedSquare(const Constants& constants, uint32_t side)
{
    // The shader's footprint is kx * sqrt 2 / max(r, 1) + pio; two pixels more for its rounding.
    const double room = 1.05 - constants.pio;
    if (!(room > 0)) {
        return {0, side};
    }
    const double reach = constants.kx * 1.41421354 / room + 2;
    const double first = std::floor(constants.rsize - reach);
    const double end = std::ceil(constants.rsize + reach);
    const auto clamp = [side](double at) { return static_cast<uint32_t>(std::clamp(at, 0.0, double(side))); };
    return {clamp(first), clamp(end)};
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
    // At 800 % the canvas of a 1080p picture is 15279 pixels square; the frame may show a small
    // part of it.
    const std::optional<ImagePart> part = context.shownPart(*this, side, side);
    const uint32_t left = part ? part->left : 0;
    const uint32_t top = part ? part->top : 0;
    const uint32_t width = part ? part->width : side;
    const uint32_t height = part ? part->height : side;
    auto result = ::Media::ResourceBuffer::create(width, height, image->getFormat());
    // The passes write every texel with blending off: a zero fill first would be a whole pass more
    // over a canvas of up to 16384 x 16384.
    result->discard();
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(mirrorBorderSampler));
    ::Media::writeConstants(*resource->partOrigin, PartOrigin{float(left), float(top), {}});
    // The averaging stage costs a third more a pixel on the software GPU, and at 800 % nearly
    // every pixel of the canvas takes one sample.
    const auto [first, end] = averagedSquare(constants, side);
    // Canvas rectangles, drawn where they meet the target.
    const auto draw = [&](::Media::PixelShader& shader, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        x0 = std::clamp(x0, left, left + width) - left;
        x1 = std::clamp(x1, left, left + width) - left;
        y0 = std::clamp(y0, top, top + height) - top;
        y1 = std::clamp(y1, top, top + height) - top;
        if (x0 >= x1 || y0 >= y1) {
            return;
        }
        ::Media::GpuPass(shader)
            .constants(*resource->constants, constants)
            .constants(*resource->partOrigin)
            .input(*image)
            .target(*result)
            .area({float(x0), float(y0), float(x1 - x0), float(y1 - y0)})
            .draw();
    };
    draw(resource->polar, first, first, end, end);
    draw(resource->polarOneSample, 0, 0, side, first);
    draw(resource->polarOneSample, 0, end, side, side);
    draw(resource->polarOneSample, 0, first, first, end);
    draw(resource->polarOneSample, end, first, side, end);
    return result;
}

} // namespace Effect
