#include "effect/builtin/GlowFilter.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/StreakSlide_alongX_cs.h"
#include "shaders/StreakSlide_alongY_cs.h"
#include "shaders/Streak_ps.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

using namespace FilterPasses;

namespace {

struct StreakConstants {
    float offset[2];
    float step[2];
    float stepRatio;
    int32_t sampleNum;
    float unused[2];
};
static_assert(sizeof(StreakConstants) == 32);

struct SlideConstants {
    int32_t canvasSize[2];
    int32_t lightOffset[2];
    int32_t lightSize[2];
    int32_t firstLine;
    int32_t lineCount;
    int32_t aheadLength;
    int32_t behindLength;
    float slope;
    float centreWeight;
    float ahead[4];
    float behind[4];
};
static_assert(sizeof(SlideConstants) == 80);

// Lines per thread group of the sliding passes, as they declare it.
constexpr unsigned slideLinesPerGroup = 16;

// From this many samples a streak slides along lines: a pixel then costs a few reads whatever the
// length, where sampling reads 2·n - 1 texels.
constexpr int slideFromSamples = 16;

float glowEase(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// One side of a slid streak: samples every spacing texels along the major axis, weighted
// ease(1 - i / n); the weight per texel at distance d is ease(1 - d / (n · spacing)) / spacing,
// a cubic of d, up to the last texel the samples reach.
struct StreakSide {
    int length = 0;
    double weights[4] = {0, 0, 0, 0};

    StreakSide(int n, double spacing)
    {
        const double reach = n * spacing;
        length = std::max(static_cast<int>(std::ceil(reach)) - 1, 0);
        weights[0] = 1.0 / spacing;
        weights[2] = -3.0 / (spacing * reach * reach);
        weights[3] = 2.0 / (spacing * reach * reach * reach);
    }

    double at(int d) const
    {
        const double x = d;
        return weights[0] + x * (weights[1] + x * (weights[2] + x * weights[3]));
    }

    double sum() const
    {
        double total = 0;
        for (int d = 1; d <= length; ++d) {
            total += at(d);
        }
        return total;
    }
};

const EffectItemSelect::SharedList& shapes()
{
    static const EffectItemSelect::SharedList list = [] {
        EffectItemSelect::SharedList names;
        int value = 0;
        for (const wchar_t* name :
             {L"通常", L"クロス(4本)", L"クロス(6本)", L"クロス(8本)", L"クロス(10本)", L"クロス(12本)", L"ライン"}) {
            names.append(value++, name);
        }
        return names;
    }();
    return list;
}

// Offsets that centre a picture of one size on a canvas of another.
int centring(uint32_t picture, uint32_t canvas)
{
    return (static_cast<int>(picture) - static_cast<int>(canvas)) / 2;
}

} // namespace

GlowFilter::CommonResource::CommonResource()
{
    streak.loadFromMemory(Streak_ps);
    slideAlongX.loadFromMemory(StreakSlide_alongX_cs);
    slideAlongY.loadFromMemory(StreakSlide_alongY_cs);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(StreakConstants));
    ::Media::ConstantBufferCommon::create(slideConstants, nullptr, sizeof(SlideConstants));
}

GlowFilter::CommonResource::~CommonResource() = default;

GlowFilter::GlowFilter() : EffectBase(effectName, KindFilter, MediaVideo), shape(items, L"形状", &shapes(), 1)
{
    category = L"光効果";
}

void GlowFilter::createCommonResource()
{
    if (System::Singleton<::Media::Direct3DService>::instance) {
        resource = std::make_shared<CommonResource>();
    }
}

void GlowFilter::shareResource(const EffectBase& prototype)
{
    resource = dynamic_cast<const GlowFilter&>(prototype).resource;
}

void GlowFilter::addStreak(::Media::ResourceBuffer& canvas, ::Media::ResourceBuffer& light, float length,
                           float backward, float degrees) const
{
    if (!(length > 0.0f)) {
        return;
    }
    const auto lw = static_cast<float>(light.width);
    const auto lh = static_cast<float>(light.height);
    const int n = std::max(static_cast<int>(std::ceil(std::min(std::hypot(lw, lh), length))), 5);
    const float radians = degrees * 0.017453292f;
    if (n >= slideFromSamples) {
        slideStreak(canvas, light, n, length, backward, radians);
        return;
    }
    const float perSample = length / static_cast<float>(n);
    const StreakConstants constants = {
        {(lw - static_cast<float>(canvas.width)) / 2.0f, (lh - static_cast<float>(canvas.height)) / 2.0f},
        {-std::sin(radians) * perSample, std::cos(radians) * perSample},
        backward,
        n,
        {0, 0}};
    ::Media::Direct3DService::Get().context->updateBuffer(*resource->constants, &constants);
    resource->streak.draw(canvas, light, resource->constants.get(),
                          Resource::ResourceService::Get().blendStates.get(BlendAddOver));
}

void GlowFilter::slideStreak(::Media::ResourceBuffer& canvas, ::Media::ResourceBuffer& light, int n, float length,
                             float backward, float radians) const
{
    const float perSample = length / static_cast<float>(n);
    const float stepX = -std::sin(radians) * perSample;
    const float stepY = std::cos(radians) * perSample;
    const bool alongX = std::fabs(stepX) >= std::fabs(stepY);
    const float major = alongX ? stepX : stepY;
    const float minor = alongX ? stepY : stepX;
    const double spacing = std::fabs(major);
    const float slope = minor / major;

    // The forward samples start at the centre texel; the backward ones step backward times as far
    // and, when all of them fall within a texel, land on the centre.
    const StreakSide forward(n, spacing);
    double centre = forward.weights[0];
    const double backwardSpacing = spacing * std::max(backward, 0.0f);
    StreakSide behindSide = forward;
    if (n * backwardSpacing > 1.0) {
        behindSide = StreakSide(n, backwardSpacing);
    } else {
        behindSide.length = 0;
        for (int i = 1; i < n; ++i) {
            centre += glowEase(static_cast<float>(n - i) / static_cast<float>(n));
        }
    }
    const double total = centre + forward.sum() + behindSide.sum();
    // The forward side lies towards +major when the step does.
    const StreakSide& aheadSide = major > 0 ? forward : behindSide;
    const StreakSide& behindOfCentre = major > 0 ? behindSide : forward;

    SlideConstants constants{};
    constants.canvasSize[0] = static_cast<int32_t>(canvas.width);
    constants.canvasSize[1] = static_cast<int32_t>(canvas.height);
    constants.lightOffset[0] = (static_cast<int32_t>(light.width) - static_cast<int32_t>(canvas.width)) / 2;
    constants.lightOffset[1] = (static_cast<int32_t>(light.height) - static_cast<int32_t>(canvas.height)) / 2;
    constants.lightSize[0] = static_cast<int32_t>(light.width);
    constants.lightSize[1] = static_cast<int32_t>(light.height);
    constants.aheadLength = aheadSide.length;
    constants.behindLength = behindOfCentre.length;
    constants.slope = slope;
    constants.centreWeight = static_cast<float>(centre / total);
    for (size_t k = 0; k < 4; ++k) {
        constants.ahead[k] = static_cast<float>(aheadSide.weights[k] / total);
        constants.behind[k] = static_cast<float>(behindOfCentre.weights[k] / total);
    }
    // The lines that cross the light: minor = line + floor(slope · major + 0.5), with a margin for
    // the rounding.
    const int majorStart = -constants.lightOffset[alongX ? 0 : 1];
    const int majorEnd = majorStart + constants.lightSize[alongX ? 0 : 1];
    const int minorStart = -constants.lightOffset[alongX ? 1 : 0];
    const int minorEnd = minorStart + constants.lightSize[alongX ? 1 : 0];
    const auto shift = [slope](int at) { return static_cast<int>(std::floor(slope * static_cast<float>(at) + 0.5f)); };
    const int highShift = std::max(shift(majorStart), shift(majorEnd));
    const int lowShift = std::min(shift(majorStart), shift(majorEnd));
    constants.firstLine = minorStart - highShift - 2;
    constants.lineCount = (minorEnd - lowShift + 2) - constants.firstLine;

    ::Media::Direct3DService& service = ::Media::Direct3DService::Get();
    service.context->updateBuffer(*resource->slideConstants, &constants);
    service.context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, resource->slideConstants.get());
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, &light.createShaderResourceView());
    service.setComputeUnorderedAccessView(0, canvas.createUnorderedAccessView());
    (alongX ? resource->slideAlongX : resource->slideAlongY)
        .dispatch((static_cast<unsigned>(constants.lineCount) + slideLinesPerGroup - 1) / slideLinesPerGroup, 1, 1);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, nullptr);
    service.context->setComputeUnorderedAccessView(0, nullptr);
}

EffectBase::ImagePtr GlowFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    assert(::Media::Direct3DService::Get().context->lockedByThisThread() && "filters draw under the GPU lock");
    const int form = shape.value;
    const auto k = static_cast<float>(strength.getValue(context) / 100.0 * 32.0 * (form == 0 ? 4.0 : 1.0));
    ImagePtr light = brightPass(*image, static_cast<float>(threshold.getValue(context) / 100.0), k, k);
    if (!color.none) {
        const ::Media::RGBF rgb = color.getColor(context);
        const float tint[4] = {rgb.r, rgb.g, rgb.b, 1.0f};
        fill(*light, tint, BlendRecolour);
    }
    const int d = nearest(spread.getValue(context));
    const uint32_t grow = fixedSize.value ? 0 : 2 * static_cast<uint32_t>(std::max(d, 0));
    ImagePtr canvas = transparentCanvas(image->width + grow, image->height + grow);
    const auto g = static_cast<float>(d);
    const auto r = static_cast<float>(ratio.getValue(context) / 100.0);
    const float j = r * g;
    const auto a = static_cast<float>(angle.getValue(context));
    switch (form) {
    case 0: {
        ImagePtr blurred = sharedBoxBlur().blur(std::move(light), d / 2, 0.0f, Expand);
        offsetCopy(*canvas, *blurred, centring(blurred->width, canvas->width),
                   centring(blurred->height, canvas->height), BlendAddOver);
        ImagePtr boxed = sharedBoxBlur().boxBlur(std::move(blurred), static_cast<unsigned>(std::max(d - d / 2, 0)));
        offsetCopy(*canvas, *boxed, centring(boxed->width, canvas->width), centring(boxed->height, canvas->height),
                   BlendAddOver);
        break;
    }
    case 1:
        addStreak(*canvas, *light, g, 1, a);
        addStreak(*canvas, *light, j, 1, a + 90);
        break;
    case 2:
        for (const float turn : {0.0f, 120.0f, -120.0f}) {
            addStreak(*canvas, *light, g, r, a + turn);
        }
        break;
    case 3:
        addStreak(*canvas, *light, g, 1, a);
        addStreak(*canvas, *light, j, 1, a + 45);
        addStreak(*canvas, *light, g, 1, a + 90);
        addStreak(*canvas, *light, j, 1, a - 45);
        break;
    case 4:
        for (int i = 0; i < 5; ++i) {
            addStreak(*canvas, *light, g, r, a + 72.0f * static_cast<float>(i));
        }
        break;
    case 5:
        for (int i = 0; i < 6; ++i) {
            addStreak(*canvas, *light, i % 2 ? j : g, 1, a + 30.0f * static_cast<float>(i));
        }
        break;
    case 6:
        addStreak(*canvas, *light, j, 1, a + 90);
        break;
    default:
        break;
    }
    const int b = nearest(blur.getValue(context));
    if (b > 0) {
        canvas = sharedBoxBlur().boxBlur(std::move(canvas), static_cast<unsigned>(b));
    }
    if (!lightOnly.value) {
        offsetCopy(*canvas, *image, centring(image->width, canvas->width), centring(image->height, canvas->height),
                   BlendAddUnder);
    }
    return canvas;
}

} // namespace Effect
