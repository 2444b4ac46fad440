/*
 * Implements the shared box blur on the GPU, plus the filter that drives it. blur splits each
 * axis's size n into two boxes, n - n/2 and n/2, and then picks a path: rowPasses when both axes
 * blur, expandingPasses for one axis in Expand mode, and axisBoxes otherwise. Each path ends in
 * dispatchPass, which sizes the compute dispatch from line groups and segments and writes
 * PassConstants into the one constant buffer just before it dispatches. filterVideo reads the
 * items and, when the light strength is above 0, wraps the blur in the exponential and logarithmic
 * curves. Every draw expects the caller to hold the GPU lock.
 */
#include "effect/builtin/BokashiFilter.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "media/ShaderCompile.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/BoxBlur_clampHorizontalTwice_cs.h"
#include "shaders/BoxBlur_clampHorizontal_cs.h"
#include "shaders/BoxBlur_clampHorizontal_ps.h"
#include "shaders/BoxBlur_clampRowsTransposed_cs.h"
#include "shaders/BoxBlur_clampVerticalTwice_cs.h"
#include "shaders/BoxBlur_clampVertical_cs.h"
#include "shaders/BoxBlur_clampVertical_ps.h"
#include "shaders/BoxBlur_expandHorizontalTwice_cs.h"
#include "shaders/BoxBlur_expandHorizontal_cs.h"
#include "shaders/BoxBlur_expandHorizontal_ps.h"
#include "shaders/BoxBlur_expandRowsTransposed_cs.h"
#include "shaders/BoxBlur_expandVerticalTwice_cs.h"
#include "shaders/BoxBlur_expandVertical_cs.h"
#include "shaders/BoxBlur_expandVertical_ps.h"
#include "shaders/BoxBlur_transparentHorizontalTwice_cs.h"
#include "shaders/BoxBlur_transparentHorizontal_cs.h"
#include "shaders/BoxBlur_transparentHorizontal_ps.h"
#include "shaders/BoxBlur_transparentRowsTransposed_cs.h"
#include "shaders/BoxBlur_transparentVerticalTwice_cs.h"
#include "shaders/BoxBlur_transparentVertical_cs.h"
#include "shaders/BoxBlur_transparentVertical_ps.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <thread>
#include <vector>

namespace Effect {

namespace {

// Lines per compute thread group, as the passes declare it.
constexpr unsigned linesPerGroup = 8;
// The software driver's compute threads, one a processor: each takes one contiguous share of a
// dispatch's groups, so the line groups are a multiple of them and each share holds whole lines.
unsigned driverThreads()
{
    // Computed once and cached. hardware_concurrency may report 0, and the max turns that into 1
    // thread.
    static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

// Fewer groups than this split lines into segments, so that small pictures still spread.
unsigned leastGroups()
{
    // For example, 8 threads give 64 groups.
    return 8 * driverThreads();
}

// Layout of the compute passes' constant buffer: eight 4-byte fields, 32 bytes, which the
// static_assert below checks. secondRange 0 means a single box.
struct PassConstants {
    int32_t width;
    int32_t height;
    int32_t range;
    float divide;
    int32_t segmentLength;
    int32_t inputWidth;
    int32_t inputHeight;
    int32_t secondRange;
};
static_assert(sizeof(PassConstants) == 32);

// The shortest run of output texels one compute thread slides along: long enough that reading in
// the windows before the first one stays a small part of the segment's work. Two boxes in one pass
// read in two.
unsigned shortestSegment(int range, int secondRange)
{
    // For example, range 10 alone gives max(64, 20) = 64. Ranges 40 and 40 together give max(128,
    // 160) = 160.
    return unsigned(secondRange > 0 ? std::max(128, 2 * (range + secondRange)) : std::max(64, 2 * range));
}

// Whole lines a thread when the lines alone make groups enough (no windows read in twice).
unsigned segmentLengthFor(unsigned length, unsigned lineGroups, unsigned shortest)
{
    // The segments per line needed for lineGroups · segments to reach leastGroups. With 64 least
    // groups and 8 line groups this is 8; with 64 or more line groups it is 1.
    const unsigned wanted = (leastGroups() + lineGroups - 1) / lineGroups;
    // Asks for as many segments as the shortest run allows, between 1 and wanted. Length 1920 with
    // shortest 64 allows 30, which is clamped to 8.
    const unsigned segments = std::clamp(length / std::max(shortest, 1u), 1u, wanted);
    // Rounds up so the segments cover the whole line: 1920 over 8 segments gives 240 texels each.
    return std::max(1u, (length + segments - 1) / segments);
}

// Indexes the arrays in the constructor's order: expand, transparent, clamp, each horizontal then
// vertical. FixedClamp vertical gives 5.
size_t passIndex(BlurMode mode, bool vertical)
{
    const size_t base = mode == BlurMode::FixedTransparent ? 2 : mode == BlurMode::FixedClamp ? 4 : 0;
    return base + (vertical ? 1 : 0);
}

// lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int roundedInt(double value)
{
    return static_cast<int>(std::lround(value));
}

// Checked only in builds without NDEBUG.
void assertLocked()
{
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
}

// Draws one shader of the shared list into a new image with the input's size and format. value
// goes in the first shared constant, which is set right before the draw because the list shares
// that buffer.
EffectBase::ImagePtr curve(::Media::ResourceBuffer& image, size_t shader, float value)
{
    assertLocked();
    Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    auto result = ::Media::ResourceBuffer::create(image.width, image.height, image.getFormat());
    const float constants[4] = {value, 0, 0, 0};
    shaders.setSharedConstants(constants);
    shaders.general(shader).draw(*result, image, &shaders.sharedConstantBuffer(), nullptr);
    return result;
}

} // namespace

// The array orders must match passIndex for the first three arrays and rowPasses's index (expand,
// transparent, clamp) for transposedPasses. The constant buffer is sized to PassConstants.
BokashiFilter::CommonResource::CommonResource()
{
    ::Media::loadShaders(pixelPasses,
                         {BoxBlur_expandHorizontal_ps, BoxBlur_expandVertical_ps, BoxBlur_transparentHorizontal_ps,
                          BoxBlur_transparentVertical_ps, BoxBlur_clampHorizontal_ps, BoxBlur_clampVertical_ps});
    ::Media::loadShaders(computePasses,
                         {BoxBlur_expandHorizontal_cs, BoxBlur_expandVertical_cs, BoxBlur_transparentHorizontal_cs,
                          BoxBlur_transparentVertical_cs, BoxBlur_clampHorizontal_cs, BoxBlur_clampVertical_cs});
    ::Media::loadShaders(twicePasses, {BoxBlur_expandHorizontalTwice_cs, BoxBlur_expandVerticalTwice_cs,
                                       BoxBlur_transparentHorizontalTwice_cs, BoxBlur_transparentVerticalTwice_cs,
                                       BoxBlur_clampHorizontalTwice_cs, BoxBlur_clampVerticalTwice_cs});
    ::Media::loadShaders(transposedPasses, {BoxBlur_expandRowsTransposed_cs, BoxBlur_transparentRowsTransposed_cs,
                                            BoxBlur_clampRowsTransposed_cs});
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(PassConstants));
}

BokashiFilter::CommonResource::~CommonResource() = default;

BokashiFilter::BokashiFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"ぼかし";
}

namespace {

// divide is the reciprocal of both box widths multiplied together. Ranges 3 and 2 give 1 / (7 · 5)
// = 1/35; secondRange 0 gives 1 / (2·range + 1).
PassConstants passConstants(uint32_t width, uint32_t height, int range, uint32_t inputWidth, uint32_t inputHeight,
                            int secondRange, unsigned segmentLength)
{
    return {static_cast<int32_t>(width),
            static_cast<int32_t>(height),
            range,
            1.0f / (static_cast<float>(2 * range + 1) * static_cast<float>(2 * secondRange + 1)),
            static_cast<int32_t>(segmentLength),
            static_cast<int32_t>(inputWidth),
            static_cast<int32_t>(inputHeight),
            secondRange};
}

} // namespace

// With range 0 the input comes back as it is, even when width and height differ from it. The
// constants carry no second box and a segment length of 0.
EffectBase::ImagePtr BokashiFilter::blurPixelShader(ImagePtr image, ::Media::PixelShader& shader, uint32_t width,
                                                    uint32_t height, int range) const
{
    if (range == 0) {
        return image;
    }
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    const PassConstants values = passConstants(width, height, range, image->width, image->height, 0, 0);
    ::Media::writeConstants(*resource->constants, values);
    shader.draw(*result, *image, resource->constants.get(), nullptr);
    return result;
}

// Dispatches a single box (secondRange 0) through dispatchPass.
EffectBase::ImagePtr BokashiFilter::blurComputeShader(ImagePtr image, ::Media::ComputeShader& shader, uint32_t width,
                                                      uint32_t height, int range, bool vertical) const
{
    if (range == 0) {
        return image;
    }
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    dispatchPass(*image, *result, shader, {image->width, image->height, width, height}, {range, 0}, vertical);
    return result;
}

void BokashiFilter::dispatchPass(::Media::ResourceBuffer& input, ::Media::ResourceBuffer& output,
                                 ::Media::ComputeShader& shader, PassArea area, AxisBoxes boxes, bool vertical) const
{
    // length runs along the pass's axis; lines are the rows, or the columns, that the pass slides
    // along.
    const unsigned length = vertical ? area.height : area.width;
    const unsigned lines = vertical ? area.width : area.height;
    // Rounds the groups of 8 lines up to a multiple of driverThreads. For 1080 lines on 8 threads:
    // 135 groups become 136.
    const unsigned lineGroups =
        ((lines + linesPerGroup - 1) / linesPerGroup + driverThreads() - 1) / driverThreads() * driverThreads();
    const unsigned segmentLength =
        segmentLengthFor(length, lineGroups, shortestSegment(boxes.range, boxes.secondRange));
    // Continuing the example with width 1920: 136 line groups already exceed 64, so wanted is 1,
    // the segment length is 1920, there is 1 segment, and 136 groups are dispatched.
    const unsigned segments = (length + segmentLength - 1) / segmentLength;
    // The pass writes every texel that is read later (a canvas larger than the pass is read only
    // within the pass's size): the output skips its zero fill.
    output.discard();
    ::Media::GpuPass(shader)
        .constants(*resource->constants, passConstants(area.width, area.height, boxes.range, area.inputWidth,
                                                       area.inputHeight, boxes.secondRange, segmentLength))
        .input(input)
        .output(output)
        .dispatch(lineGroups * segments);
}

void BokashiFilter::dispatchBoxes(::Media::ResourceBuffer& input, ::Media::ResourceBuffer& output, BlurMode mode,
                                  bool vertical, PassArea area, AxisBoxes boxes) const
{
    // secondRange > 0 selects the pass that runs both boxes at once; otherwise the single-box pass
    // is used.
    const size_t index = passIndex(mode, vertical);
    ::Media::ComputeShader& shader =
        boxes.secondRange > 0 ? resource->twicePasses[index] : resource->computePasses[index];
    dispatchPass(input, output, shader, area, boxes, vertical);
}

EffectBase::ImagePtr BokashiFilter::expandingPasses(ImagePtr image, int vertical, int horizontal) const
{
    // Box filters of one axis commute with those of the other, so both vertical boxes go first,
    // each axis in one pass. Both canvases have the final size, so the texture pool keeps one size
    // for both; the first is written from its top left.
    const uint32_t finalWidth = image->width + 2 * static_cast<uint32_t>(horizontal);
    const uint32_t finalHeight = image->height + 2 * static_cast<uint32_t>(vertical);
    uint32_t width = image->width;
    uint32_t height = image->height;
    // Vertical runs first. An axis of size 0 is skipped, and the input then passes straight to the
    // other axis.
    for (const bool isVertical : {true, false}) {
        const int size = isVertical ? vertical : horizontal;
        if (size == 0) {
            continue;
        }
        auto canvas = std::make_unique<::Media::ResourceBuffer>(finalWidth, finalHeight);
        const uint32_t growth = 2 * static_cast<uint32_t>(size);
        const uint32_t nextWidth = width + (isVertical ? 0 : growth);
        const uint32_t nextHeight = height + (isVertical ? growth : 0);
        // Reads width × height of the previous image and writes nextWidth × nextHeight into the
        // top left of a canvas of the final size.
        dispatchBoxes(*image, *canvas, BlurMode::Expand, isVertical, {width, height, nextWidth, nextHeight},
                      {size - size / 2, size / 2});
        // Recorded: the input's texture can go back to the pool.
        image = std::move(canvas);
        width = nextWidth;
        height = nextHeight;
    }
    return image;
}

EffectBase::ImagePtr BokashiFilter::rowPasses(ImagePtr image, BlurMode mode, AxisBoxes vertical,
                                              AxisBoxes horizontal) const
{
    // Both axes' boxes run along rows, each pass writing its lines as columns: the first pass's
    // output holds the picture's columns as rows, the second's the picture upright. The software
    // driver reads down a column at under two thirds the speed of along a row.
    const bool expand = mode == BlurMode::Expand;
    // Selects from transposedPasses, which holds one pass per mode: expand, transparent, clamp.
    const size_t index = expand ? 0 : mode == BlurMode::FixedTransparent ? 1 : 2;
    const uint32_t width = image->width;
    const uint32_t height = image->height;
    const auto growth = [expand](AxisBoxes boxes) {
        // In Expand mode an axis grows by twice its two ranges, so {3, 2} adds 10. The fixed modes
        // keep the size.
        return expand ? 2 * static_cast<uint32_t>(boxes.range + boxes.secondRange) : 0u;
    };
    const uint32_t finalWidth = width + growth(horizontal);
    const uint32_t finalHeight = height + growth(vertical);
    ::Media::ComputeShader& shader = resource->transposedPasses[index];
    // A transposed buffer: its rows are the picture's columns, height wide and finalWidth tall.
    auto columns = std::make_unique<::Media::ResourceBuffer>(height, finalWidth);
    // Blurs the horizontal boxes along each of the height rows and writes each row as a column of
    // the buffer.
    dispatchPass(*image, *columns, shader, {width, height, finalWidth, height}, horizontal, false);
    // Recorded: the input's texture can go back to the pool.
    image.reset();
    auto result = std::make_unique<::Media::ResourceBuffer>(finalWidth, finalHeight);
    // In the pass's own terms, each of the finalWidth rows of the columns buffer is height long
    // and becomes finalHeight long. Each row is written back as a column, which turns the picture
    // upright again.
    dispatchPass(*columns, *result, shader, {height, finalWidth, finalHeight, finalWidth}, vertical, false);
    return result;
}

EffectBase::ImagePtr BokashiFilter::axisBoxes(ImagePtr image, BlurMode mode, bool vertical, int size) const
{
    if (size == 0) {
        return image;
    }
    // The fixed modes keep the size, so the output area equals the input's.
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    dispatchBoxes(*image, *result, mode, vertical, {image->width, image->height, image->width, image->height},
                  {size - size / 2, size / 2});
    return result;
}

EffectBase::ImagePtr BokashiFilter::blur(ImagePtr image, int size, float aspect, BlurMode mode) const
{
    // Nothing to draw: no size, no texture, or no GPU resources. The input is returned unchanged.
    if (size <= 0 || !image || !image->hasTexture() || !resource) {
        return image;
    }
    assertLocked();
    int horizontal = size;
    int vertical = size;
    if (aspect > 0.0f) {
        // For example, aspect 0.5 with size 10 makes vertical 5; aspect 1 or more makes it 0. A
        // negative aspect shortens horizontal the same way.
        vertical = std::max(0, static_cast<int>((1.0f - aspect) * static_cast<float>(size)));
    } else if (aspect < 0.0f) {
        horizontal = std::max(0, static_cast<int>((1.0f + aspect) * static_cast<float>(size)));
    }
    // When both axes blur, the transposed row passes handle every mode.
    if (vertical > 0 && horizontal > 0) {
        return rowPasses(std::move(image), mode, {vertical - vertical / 2, vertical / 2},
                         {horizontal - horizontal / 2, horizontal / 2});
    }
    // Only one axis is left; expandingPasses skips the axis whose size is 0.
    if (mode == BlurMode::Expand) {
        return expandingPasses(std::move(image), vertical, horizontal);
    }
    // The fixed modes run each axis in place. axisBoxes returns the image untouched for an axis of
    // size 0.
    image = axisBoxes(std::move(image), mode, true, vertical);
    return axisBoxes(std::move(image), mode, false, horizontal);
}

EffectBase::ImagePtr BokashiFilter::boxBlur(ImagePtr image, unsigned radius) const
{
    if (radius == 0 || !image || !image->hasTexture() || !resource) {
        return image;
    }
    assertLocked();
    const int range = static_cast<int>(radius);
    // A single box of the radius per axis, with no second box. In Expand the image grows by
    // 2·radius per axis.
    return rowPasses(std::move(image), BlurMode::Expand, {range, 0}, {range, 0});
}

EffectBase::ImagePtr BokashiFilter::boxPass(ImagePtr image, BlurMode mode, bool vertical, uint32_t width,
                                            uint32_t height, int range) const
{
    if (range == 0 || !image || !image->hasTexture() || !resource) {
        return image;
    }
    assertLocked();
    // Always uses the single-box compute pass of the mode and axis.
    return blurComputeShader(std::move(image), resource->computePasses[passIndex(mode, vertical)], width, height, range,
                             vertical);
}

EffectBase::ImagePtr BokashiFilter::lightExpand(::Media::ResourceBuffer& image, float base)
{
    return curve(image, Resource::ShaderList::ExponentialCurve, base);
}

EffectBase::ImagePtr BokashiFilter::lightCompress(::Media::ResourceBuffer& image, float baseInverse)
{
    return curve(image, Resource::ShaderList::LogarithmicCurve, baseInverse);
}

EffectBase::ImagePtr BokashiFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    const int strength = roundedInt(light.getValue(context));
    // filterVideo only ever picks FixedClamp or Expand.
    const BlurMode mode = fixedSize.value ? BlurMode::FixedClamp : BlurMode::Expand;
    const int range = roundedInt(size.getValue(context));
    // Turns the percent item into a fraction: -100 to 100 gives -1 to 1.
    const auto ratio = static_cast<float>(aspect.getValue(context) * 0.01);
    if (strength <= 0) {
        return blur(std::move(image), range, ratio, mode);
    }
    // For example, strength 20 gives base 4, and the compress step below divides by it again.
    const float base = static_cast<float>(strength) * 0.15f + 1.0f;
    ImagePtr expanded = lightExpand(*image, base);
    // The expanded copy replaces the input, so the input's texture is released before the blur.
    image.reset();
    ImagePtr blurred = blur(std::move(expanded), range, ratio, mode);
    return lightCompress(*blurred, 1.0f / base);
}

} // namespace Effect
