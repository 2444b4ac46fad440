#include "effect/builtin/BlurFilter.h"

#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/DirectionBlur_ps.h"
#include "shaders/RadialBlur_ps.h"
#include "shaders/RadialStep_taps2Outside_ps.h"
#include "shaders/RadialStep_taps2_ps.h"
#include "shaders/RadialStep_taps4_ps.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Effect {

namespace {

// 32 bytes: constant buffers are whole multiples of 16.
struct RadialConstants {
    int32_t sampleNum;
    float sampleStep;
    float center[2];
    float offset[2];
    float unused[2];
};
static_assert(sizeof(RadialConstants) == 32);

struct RadialStepConstants {
    float center[2];
    float offset[2];
    float sourceOffset[2];
    float sourceScale[2];
    float ratio;
    float weight;
    float unused[2];
};
static_assert(sizeof(RadialStepConstants) == 48);

// Linear filtering, transparent outside: the shared sampler list's first entry.
constexpr size_t radialStepSampler = 0;

// A canvas in the picture's texel coordinates: the picture spans (0, 0) to (width, height).
struct RadialBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One pass of growing step: every pixel of its canvas averages the previous picture at the scales
// 1, ratio, ratio², ... (taps points) about the centre, each weighted by its scale.
struct RadialPass {
    int taps = 0;
    float ratio = 1;
    // 1 / the sum of the taps' scales.
    float weight = 1;
    RadialBox canvas;
    // How far this and the passes before it reach: the largest scale about the centre at which
    // the picture can show in this canvas.
    double growth = 1;
};

constexpr int radialTapsPerPass = 4;
// The last canvas is the largest when the streaks grow it: two taps there keep both its reads and
// the canvas before it small.
constexpr int radialLastTaps = 2;
static_assert(radialTapsPerPass == 4 && radialLastTaps == 2, "the step shader's entries take 4 and 2 points");
// 2 · 4^15 points: far beyond a texel apart on any canvas the textures allow.
constexpr size_t radialMaxPasses = 16;

// The passes whose chain averages the picture over the line from each pixel toward the centre
// (cx, cy), amount (0 < amount < 1) of the way. A box along the line is a box over the scale s in
// [1 - amount, 1]; over log s it is a box weighted by s, and weighted boxes chain as plain ones do:
// taps points a step apart, then taps points taps steps apart, ... make taps^n points one step
// apart. The first step keeps neighbouring points at most a texel apart where the picture lies
// farthest from the centre. Each canvas holds what the passes so far reach, within the whole
// canvas and within what the passes after it read to draw the last canvas (the caller's output,
// the whole canvas or a part of it).
std::vector<RadialPass> radialPlan(int width, int height, double cx, double cy, double amount, const RadialBox& whole,
                                   const RadialBox& last)
{
    const double span = -std::log1p(-amount);
    const double reach =
        std::hypot(std::max(std::fabs(cx), std::fabs(cx - width)), std::max(std::fabs(cy), std::fabs(cy - height)));
    std::vector<int> taps{radialLastTaps};
    double points = radialLastTaps;
    while (points < span * reach && taps.size() < radialMaxPasses) {
        taps.insert(taps.begin(), radialTapsPerPass);
        points *= radialTapsPerPass;
    }
    const double centre[2] = {cx, cy};
    // Each pass reads its canvas's points scaled toward the centre by its smallest scale to 1.
    std::vector<double> smallest(taps.size());
    double step = span / points;
    for (size_t i = 0; i < taps.size(); ++i) {
        smallest[i] = std::exp(-step * (taps[i] - 1));
        step *= taps[i];
    }
    // What each canvas must hold for the passes after it, back from the last canvas; the linear
    // reads take a texel around each point, and one more covers rounding.
    std::vector<std::array<double, 4>> needed(taps.size());
    needed.back() = {double(last.left), double(last.top), double(last.right), double(last.bottom)};
    for (size_t i = taps.size() - 1; i > 0; --i) {
        for (int axis = 0; axis < 2; ++axis) {
            const double a = needed[i][axis];
            const double b = needed[i][axis + 2];
            needed[i - 1][axis] = std::min(a, centre[axis] + (a - centre[axis]) * smallest[i]) - 2;
            needed[i - 1][axis + 2] = std::max(b, centre[axis] + (b - centre[axis]) * smallest[i]) + 2;
        }
    }
    // What the passes so far can reach, kept within a few texels of the whole canvas (no later
    // pass of it reads beyond it where anything is left) and within what is needed.
    double low[2] = {0, 0};
    double high[2] = {static_cast<double>(width), static_cast<double>(height)};
    const double wholeLow[2] = {whole.left - 2.0, whole.top - 2.0};
    const double wholeHigh[2] = {whole.right + 2.0, whole.bottom + 2.0};
    step = span / points;
    double growth = 1;
    std::vector<RadialPass> passes;
    for (size_t i = 0; i < taps.size(); ++i) {
        RadialPass pass;
        pass.taps = taps[i];
        pass.ratio = static_cast<float>(std::exp(-step));
        double sum = 0;
        for (int m = 0; m < taps[i]; ++m) {
            sum += std::exp(-step * m);
        }
        pass.weight = static_cast<float>(1 / sum);
        for (int axis = 0; axis < 2; ++axis) {
            // The linear filter reads half a texel around each point; one texel covers rounding too.
            const double a = low[axis] - 1;
            const double b = high[axis] + 1;
            const double lowest = std::max(wholeLow[axis], needed[i][axis]);
            const double highest = std::min(wholeHigh[axis], needed[i][axis + 2]);
            low[axis] = std::max(std::min(a, centre[axis] + (a - centre[axis]) / smallest[i]), lowest);
            high[axis] = std::min(std::max(b, centre[axis] + (b - centre[axis]) / smallest[i]), highest);
        }
        if (i + 1 == taps.size()) {
            pass.canvas = last;
        } else {
            pass.canvas.left = static_cast<int>(std::floor(low[0]));
            pass.canvas.top = static_cast<int>(std::floor(low[1]));
            pass.canvas.right =
                std::min(static_cast<int>(std::ceil(high[0])), pass.canvas.left + BlurFilter::maxCanvas);
            pass.canvas.bottom =
                std::min(static_cast<int>(std::ceil(high[1])), pass.canvas.top + BlurFilter::maxCanvas);
        }
        growth /= smallest[i];
        pass.growth = growth;
        passes.push_back(pass);
        step *= taps[i];
    }
    return passes;
}

// Rows of a canvas with the columns in which a pass may draw anything but transparency.
struct RadialBand {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

// A centre outside the picture leaves much of a grown canvas empty: a pixel can only show the
// picture at a scale between 1 and the passes' growth, so it lies in the convex hull of the
// picture and the picture scaled by the growth (the scales between are inside that hull). Each
// pass's linear reads reach a texel beyond what it read, so the picture is widened by margin
// texels. Bands of rows cover the hull; one band is the whole canvas when they would save little.
std::vector<RadialBand> radialBands(int width, int height, double cx, double cy, double growth, double margin,
                                    const RadialBox& canvas)
{
    const RadialBand whole{canvas.top, canvas.bottom, canvas.left, canvas.right};
    constexpr int bandCount = 32;
    constexpr double worthSaving = 0.1;
    const double left = -margin;
    const double top = -margin;
    const double right = width + margin;
    const double bottom = height + margin;
    std::vector<std::array<double, 2>> points;
    for (const double scale : {1.0, growth}) {
        for (const double x : {left, right}) {
            for (const double y : {top, bottom}) {
                points.push_back({cx + (x - cx) * scale, cy + (y - cy) * scale});
            }
        }
    }
    // Monotone chain: the hull's corners in order.
    std::sort(points.begin(), points.end());
    const auto turn = [](const std::array<double, 2>& o, const std::array<double, 2>& a,
                         const std::array<double, 2>& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    std::vector<std::array<double, 2>> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = hull.size();
        for (const auto& point : points) {
            while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), point) <= 0) {
                hull.pop_back();
            }
            hull.push_back(point);
        }
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    const int rows = canvas.bottom - canvas.top;
    const int bandRows = std::max(64, (rows + bandCount - 1) / bandCount);
    std::vector<RadialBand> bands;
    double covered = 0;
    for (int y0 = canvas.top; y0 < canvas.bottom; y0 += bandRows) {
        const int y1 = std::min(canvas.bottom, y0 + bandRows);
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (size_t i = 0; i < hull.size(); ++i) {
            const auto& a = hull[i];
            const auto& b = hull[(i + 1) % hull.size()];
            if (a[1] >= y0 && a[1] <= y1) {
                low = std::min(low, a[0]);
                high = std::max(high, a[0]);
            }
            for (const double y : {double(y0), double(y1)}) {
                if ((a[1] - y) * (b[1] - y) < 0) {
                    const double x = a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
                    low = std::min(low, x);
                    high = std::max(high, x);
                }
            }
        }
        if (!(low <= high)) {
            continue;
        }
        const int l = static_cast<int>(std::floor(std::max(low, double(canvas.left)))) - 1;
        const int r = static_cast<int>(std::ceil(std::min(high, double(canvas.right)))) + 1;
        if (l < r) {
            bands.push_back({y0, y1, std::max(l, canvas.left), std::min(r, canvas.right)});
            covered += double(r - l) * (y1 - y0);
        }
    }
    const double area = double(canvas.right - canvas.left) * rows;
    if (bands.empty() || covered > area * (1 - worthSaving)) {
        return {whole};
    }
    return bands;
}

struct DirectionConstants {
    float offset[2];
    float step[2];
    float stepRatio;
    int32_t sampleNum;
    float unused[2];
};
static_assert(sizeof(DirectionConstants) == 32);

template <typename Constants>
EffectBase::ImagePtr drawPass(::Media::PixelShader& shader, Gpu::Buffer& buffer, const Constants& constants,
                              ::Media::ResourceBuffer& image, uint32_t width, uint32_t height)
{
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    ::Media::GpuPass(shader).constants(buffer, constants).input(image).target(*result).draw();
    return result;
}

} // namespace

BlurFilter::CommonResource::CommonResource()
{
    radial.loadFromMemory(RadialBlur_ps);
    stepFour.loadFromMemory(RadialStep_taps4_ps);
    stepTwo.loadFromMemory(RadialStep_taps2_ps);
    stepTwoOutside.loadFromMemory(RadialStep_taps2Outside_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(RadialConstants));
    ::Media::ConstantBufferCommon::create(stepConstants, nullptr, sizeof(RadialStepConstants));
}

BlurFilter::CommonResource::~CommonResource() = default;

BlurFilter::BlurFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"ぼかし";
}

BlurFilter::Canvas BlurFilter::canvasOf(uint32_t width, uint32_t height, float& centreX, float& centreY, float amount,
                                        float x, float y, bool fixed)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (!(amount > 0.0f)) {
        return {0, 0, w, h, 0};
    }
    // 100 % would zoom without end.
    amount = std::min(amount, 99.0f);
    const float cx = static_cast<float>(w) * 0.5f + x;
    const float cy = static_cast<float>(h) * 0.5f + y;
    const float k = 100.0f / (100.0f - amount);
    Canvas canvas;
    canvas.left = std::min(0, static_cast<int>(cx - k * cx - 0.5f));
    canvas.top = std::min(0, static_cast<int>(cy - k * cy - 0.5f));
    canvas.right = std::max(w, static_cast<int>(cx - (cx - static_cast<float>(w)) * k + 0.5f));
    canvas.bottom = std::max(h, static_cast<int>(cy - (cy - static_cast<float>(h)) * k + 0.5f));
    const int reachX = std::max(std::abs(canvas.left), canvas.right - w);
    const int reachY = std::max(std::abs(canvas.top), canvas.bottom - h);
    canvas.samples = std::max(10, static_cast<int>(std::hypot(static_cast<float>(std::min(reachX, w)),
                                                              static_cast<float>(std::min(reachY, h)))));
    if (fixed) {
        canvas.left = 0;
        canvas.top = 0;
        canvas.right = w;
        canvas.bottom = h;
    } else {
        // Cut the streaks, never the picture: what the far side cannot keep comes off the near one.
        canvas.right = std::max(std::min(canvas.right, canvas.left + maxCanvas), w);
        canvas.left = std::max(canvas.left, canvas.right - maxCanvas);
        canvas.bottom = std::max(std::min(canvas.bottom, canvas.top + maxCanvas), h);
        canvas.top = std::max(canvas.top, canvas.bottom - maxCanvas);
        centreX -= static_cast<float>(canvas.right - w + canvas.left) * 0.5f;
        centreY -= static_cast<float>(canvas.bottom - h + canvas.top) * 0.5f;
    }
    return canvas;
}

EffectBase::ImagePtr BlurFilter::blur(::Media::ResourceBuffer& image, float& centreX, float& centreY, float amount,
                                      float x, float y, bool fixed) const
{
    if (!(amount > 0.0f) || !resource) {
        return image.clone();
    }
    amount = std::min(amount, 99.0f);
    return blurCanvas(image, amount, x, y, canvasOf(image.width, image.height, centreX, centreY, amount, x, y, fixed),
                      std::nullopt);
}

EffectBase::ImagePtr BlurFilter::blurCanvas(::Media::ResourceBuffer& image, float amount, float x, float y,
                                            const Canvas& c, const std::optional<ImagePart>& part) const
{
    if (!(amount > 0.0f) || !resource) {
        return image.clone();
    }
    amount = std::min(amount, 99.0f);
    const float cx = static_cast<float>(image.width) * 0.5f + x;
    const float cy = static_cast<float>(image.height) * 0.5f + y;
    Canvas drawn = c;
    if (part) {
        drawn.left = c.left + static_cast<int>(part->left);
        drawn.top = c.top + static_cast<int>(part->top);
        drawn.right = drawn.left + static_cast<int>(part->width);
        drawn.bottom = drawn.top + static_cast<int>(part->height);
    }
    // The whole canvas chooses the way, so that a part has the whole's pixels.
    if (static_cast<double>(c.samples) * (c.right - c.left) * (c.bottom - c.top) > directSamples) {
        return steppedBlur(image, cx, cy, amount, c, drawn);
    }
    const RadialConstants constants = {c.samples,
                                       amount * 0.01f / static_cast<float>(c.samples),
                                       {cx, cy},
                                       {static_cast<float>(drawn.left), static_cast<float>(drawn.top)},
                                       {0, 0}};
    return drawPass(resource->radial, *resource->constants, constants, image,
                    static_cast<uint32_t>(drawn.right - drawn.left), static_cast<uint32_t>(drawn.bottom - drawn.top));
}

EffectBase::ImagePtr BlurFilter::steppedBlur(::Media::ResourceBuffer& image, float cx, float cy, float amount,
                                             const Canvas& whole, const Canvas& drawn) const
{
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    const std::vector<RadialPass> passes = radialPlan(
        static_cast<int>(image.width), static_cast<int>(image.height), cx, cy, amount * 0.01,
        {whole.left, whole.top, whole.right, whole.bottom}, {drawn.left, drawn.top, drawn.right, drawn.bottom});
    for (const RadialPass& pass : passes) {
        if (pass.canvas.right <= pass.canvas.left || pass.canvas.bottom <= pass.canvas.top) {
            // Nothing the picture reaches is needed: a part of the canvas where no streak lies.
            return transparentCanvas(static_cast<uint32_t>(drawn.right - drawn.left),
                                     static_cast<uint32_t>(drawn.bottom - drawn.top));
        }
    }
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(radialStepSampler));
    ImagePtr previous;
    ::Media::ResourceBuffer* source = &image;
    RadialBox sourceBox{0, 0, static_cast<int>(image.width), static_cast<int>(image.height)};
    for (size_t i = 0; i < passes.size(); ++i) {
        const RadialPass& pass = passes[i];
        auto result =
            std::make_unique<::Media::ResourceBuffer>(static_cast<uint32_t>(pass.canvas.right - pass.canvas.left),
                                                      static_cast<uint32_t>(pass.canvas.bottom - pass.canvas.top));
        const std::vector<RadialBand> bands = radialBands(static_cast<int>(image.width), static_cast<int>(image.height),
                                                          cx, cy, pass.growth, 3.0 + double(i), pass.canvas);
        if (bands.size() == 1) {
            // The band writes every texel.
            result->discard();
        }
        const RadialStepConstants constants = {
            {cx, cy},
            {static_cast<float>(pass.canvas.left), static_cast<float>(pass.canvas.top)},
            {static_cast<float>(sourceBox.left), static_cast<float>(sourceBox.top)},
            {1.0f / static_cast<float>(source->width), 1.0f / static_cast<float>(source->height)},
            pass.ratio,
            pass.weight,
            {0, 0}};
        ::Media::writeConstants(*resource->stepConstants, constants);
        const auto draw = [&](::Media::PixelShader& shader, int top, int bottom, int left, int right) {
            if (left < right && top < bottom) {
                ::Media::GpuPass(shader)
                    .constants(*resource->stepConstants)
                    .input(*source)
                    .target(*result)
                    .area({static_cast<float>(left - pass.canvas.left), static_cast<float>(top - pass.canvas.top),
                           static_cast<float>(right - left), static_cast<float>(bottom - top)})
                    .draw();
            }
        };
        // Outside the bands the target keeps the transparency it starts with.
        for (const RadialBand& band : bands) {
            if (pass.taps != radialLastTaps) {
                draw(resource->stepFour, band.top, band.bottom, band.left, band.right);
                continue;
            }
            // Columns and rows whose own texel lies outside the source take the scaled point only.
            const bool besideSource = band.bottom <= sourceBox.top || band.top >= sourceBox.bottom;
            const int left = besideSource ? band.right : std::clamp(sourceBox.left, band.left, band.right);
            const int right = besideSource ? band.right : std::clamp(sourceBox.right, left, band.right);
            draw(resource->stepTwoOutside, band.top, band.bottom, band.left, left);
            draw(resource->stepTwo, band.top, band.bottom, left, right);
            draw(resource->stepTwoOutside, band.top, band.bottom, right, band.right);
        }
        previous = std::move(result);
        source = previous.get();
        sourceBox = pass.canvas;
    }
    return previous;
}

EffectBase::ImagePtr BlurFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    const auto a = static_cast<float>(amount.getValue(context));
    const auto bx = static_cast<float>(x.getValue(context));
    const auto by = static_cast<float>(y.getValue(context));
    if (!(a > 0.0f)) {
        return image->clone();
    }
    const Canvas canvas = canvasOf(image->width, image->height, context.view.cx, context.view.cy, std::min(a, 99.0f),
                                   bx, by, fixedSize.value);
    const auto part = context.shownPart(*this, static_cast<uint32_t>(canvas.right - canvas.left),
                                        static_cast<uint32_t>(canvas.bottom - canvas.top));
    return blurCanvas(*image, a, bx, by, canvas, part);
}

BlurDirectionFilter::CommonResource::CommonResource()
{
    direction.loadFromMemory(DirectionBlur_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(DirectionConstants));
}

BlurDirectionFilter::CommonResource::~CommonResource() = default;

BlurDirectionFilter::BlurDirectionFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"ぼかし";
}

EffectBase::ImagePtr BlurDirectionFilter::blur(::Media::ResourceBuffer& image, float distance, float degrees,
                                               float stepRatio, bool fixed) const
{
    if (!(distance > 0.0f) || !resource) {
        return image.clone();
    }
    const float radians = degrees * 0.017453292f;
    const float dx = -std::sin(radians) * distance;
    const float dy = std::cos(radians) * distance;
    const auto w = static_cast<float>(image.width);
    const auto h = static_cast<float>(image.height);
    const float width = fixed ? w : w + 2.0f * std::ceil(std::fabs(dx));
    const float height = fixed ? h : h + 2.0f * std::ceil(std::fabs(dy));
    const auto samples = static_cast<int32_t>(std::max(5.0f, std::ceil(std::min(distance, std::hypot(w, h)))));
    if (samples >= StreakSlide::fromSamples) {
        ImagePtr canvas = FilterPasses::transparentCanvas(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
               "filters draw under the GPU lock");
        resource->slide.add(*canvas, image, samples, dx / static_cast<float>(samples), dy / static_cast<float>(samples),
                            stepRatio, StreakSlide::parabola, true);
        return canvas;
    }
    const DirectionConstants constants = {{(w - width) * 0.5f, (h - height) * 0.5f},
                                          {dx / static_cast<float>(samples), dy / static_cast<float>(samples)},
                                          stepRatio,
                                          samples,
                                          {0, 0}};
    return drawPass(resource->direction, *resource->constants, constants, image, static_cast<uint32_t>(width),
                    static_cast<uint32_t>(height));
}

EffectBase::ImagePtr BlurDirectionFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    return blur(*image, static_cast<float>(length.getValue(context)), static_cast<float>(angle.getValue(context)), 1.0f,
                fixedSize.value);
}

} // namespace Effect
