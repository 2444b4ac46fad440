/*
 * Shifts the rows or columns of a picture along a wave. The result is drawn into a canvas widened
 * by twice the wave's length on the shifted axis, capped at the largest texture size. One of four
 * pixel shaders is chosen by direction and amplitude mode, and the random modes also read the
 * shared permutation texture. When the steepest possible span can reach sumsFrom texels, a compute
 * pass first builds running sums along each line, so the shader can average long spans from two
 * reads. Otherwise the picture is bound in their place and sumsFrom is set out of reach.
 */
#include "effect/builtin/RasterFilter.h"

#include "effect/ObjectSeconds.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/RasterSums_lineSums_cs.h"
#include "shaders/Raster_horizontalRandom_ps.h"
#include "shaders/Raster_horizontal_ps.h"
#include "shaders/Raster_verticalRandom_ps.h"
#include "shaders/Raster_vertical_ps.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <numbers>

namespace Effect {

namespace {

static_assert(sizeof(RasterFilter::Constants) == 32);

// Tells the compute shader whether to sum along columns (1) or rows (0).
struct RasterSumConstants {
    int32_t columns;
    int32_t unused[3];
};
static_assert(sizeof(RasterSumConstants) == 16);

// Float channels, so running sums can grow far above one.
constexpr int rasterSumFormat = DXGI_FORMAT_R32G32B32A32_FLOAT;

// The picture's running sums along its lines, for the spans of sumsFrom texels and more.
std::unique_ptr<::Media::ResourceBuffer> lineSumsOf(RasterFilter::CommonResource& resource,
                                                    ::Media::ResourceBuffer& image, bool columns)
{
    // The sums texture has the picture's size, one running sum per texel.
    auto sums = std::make_unique<::Media::ResourceBuffer>(image.width, image.height, rasterSumFormat);
    // The dispatch is given the number of lines: the width when summing columns, the height when
    // summing rows.
    const RasterSumConstants values{columns ? 1 : 0, {}};
    ::Media::GpuPass(resource.lineSums)
        .constants(*resource.sumConstants, values)
        .input(image)
        .output(*sums)
        .dispatch(columns ? image.width : image.height);
    return sums;
}

} // namespace

RasterFilter::CommonResource::CommonResource()
{
    ::Media::loadShaders(
        raster, {Raster_horizontal_ps, Raster_vertical_ps, Raster_horizontalRandom_ps, Raster_verticalRandom_ps});
    lineSums.loadFromMemory(RasterSums_lineSums_cs);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
    ::Media::ConstantBufferCommon::create(sumConstants, nullptr, sizeof(RasterSumConstants));
}

RasterFilter::CommonResource::~CommonResource() = default;

EffectBase::ImagePtr RasterFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource || image->width == 0 || image->height == 0) {
        return image;
    }
    // The item ranges keep both within 0 .. 2000.
    const auto length = static_cast<int32_t>(std::clamp(std::round(reach.getValue(context)), 0.0, 2000.0));
    const auto period = static_cast<int32_t>(std::clamp(std::round(range.getValue(context)), 0.0, 2000.0));
    // A zero length or zero period shifts nothing.
    if (length == 0 || period == 0) {
        return image;
    }
    std::shared_ptr<::Media::ResourceBuffer> amplitudes;
    if (randomAmplitude.value) {
        // The random modes cannot draw without the permutation texture, so the picture is returned
        // unchanged.
        amplitudes = System::Singleton<Resource::ResourceService>::get().permutationTexture.get();
        if (!amplitudes) {
            return image;
        }
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    const bool columns = vertical.value;
    // At the object's start the middle line is unshifted; whole periods keep the phase positive.
    const auto extent = static_cast<int32_t>(columns ? image->width : image->height);
    Constants constants = {};
    constants.type = randomAmplitude.value ? 1 : 0;
    constants.length = static_cast<float>(length);
    // Example: 1080 rows, period 100, time 0 gives 100 × (10 + 1) − 540 = 560. Each second at
    // speed 1 adds one whole period.
    constants.cycle = static_cast<float>(objectSeconds(context) * cycleSpeed.getValue(context) * period +
                                         period * (extent / period + 1) - extent / 2);
    // Period 100 gives about 0.0628 and 0.01.
    constants.PI2divideRange = static_cast<float>(2 * std::numbers::pi / period);
    constants.divideRange = static_cast<float>(1.0 / period);

    // Length 100 on rows widens the canvas by 200 columns, and the height stays the same.
    const uint32_t grow = 2 * static_cast<uint32_t>(length);
    const uint32_t width = std::min(image->width + (columns ? 0 : grow), ::Media::ResourceBuffer::maxSize);
    const uint32_t height = std::min(image->height + (columns ? grow : 0), ::Media::ResourceBuffer::maxSize);
    // A span is the difference of the wave two lines apart, times the length, plus one texel: for
    // the plain wave at most 2 |sin(2π / period)|, for the random one (weights summing to 1) 2.
    const double steepest = randomAmplitude.value ? 2.0 : 2.0 * std::abs(std::sin(2 * std::numbers::pi / period));
    const bool longSpans = steepest * length + 2 >= sumsFrom;
    constants.sumsFrom = longSpans ? sumsFrom : INT32_MAX;
    const std::unique_ptr<::Media::ResourceBuffer> sums = longSpans ? lineSumsOf(*resource, *image, columns) : nullptr;
    auto result = ::Media::ResourceBuffer::create(width, height, image->getFormat());
    ::Media::GpuPass pass(resource->raster[(columns ? 1 : 0) + (amplitudes ? 2 : 0)]);
    pass.constants(*resource->constants, constants).input(0, *image);
    if (amplitudes) {
        // Slot 1 is bound only in the random modes.
        pass.input(1, *amplitudes);
    }
    // Without long spans the sums are never read: the picture stands in for them.
    pass.input(2, sums ? *sums : *image).target(*result).draw();
    return result;
}

} // namespace Effect
