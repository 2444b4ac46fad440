#include "effect/builtin/BlurFilter.h"

#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/DirectionBlur_ps.h"
#include "shaders/RadialBlur_ps.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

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

struct DirectionConstants {
    float offset[2];
    float step[2];
    float stepRatio;
    int32_t sampleNum;
    float unused[2];
};
static_assert(sizeof(DirectionConstants) == 32);

bool hasGpu()
{
    return System::Singleton<::Media::Direct3DService>::instance != nullptr;
}

template <typename Constants>
EffectBase::ImagePtr drawPass(::Media::PixelShader& shader, Gpu::Buffer& buffer, const Constants& constants,
                              ::Media::ResourceBuffer& image, uint32_t width, uint32_t height)
{
    Gpu::Context& context = *::Media::Direct3DService::Get().context;
    assert(context.lockedByThisThread() && "filters draw under the GPU lock");
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    context.updateBuffer(buffer, &constants);
    shader.draw(*result, image, &buffer, nullptr);
    return result;
}

} // namespace

BlurFilter::CommonResource::CommonResource()
{
    radial.loadFromMemory(RadialBlur_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(RadialConstants));
}

BlurFilter::CommonResource::~CommonResource() = default;

BlurFilter::BlurFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"ぼかし";
}

void BlurFilter::createCommonResource()
{
    if (hasGpu()) {
        resource = std::make_shared<CommonResource>();
    }
}

void BlurFilter::shareResource(const EffectBase& prototype)
{
    resource = dynamic_cast<const BlurFilter&>(prototype).resource;
}

EffectBase::ImagePtr BlurFilter::blur(::Media::ResourceBuffer& image, float& centreX, float& centreY, float amount,
                                      float x, float y, bool fixed) const
{
    if (!(amount > 0.0f) || !resource) {
        return image.clone();
    }
    // 100 % would zoom without end.
    amount = std::min(amount, 99.0f);
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    const float cx = static_cast<float>(w) * 0.5f + x;
    const float cy = static_cast<float>(h) * 0.5f + y;
    const float k = 100.0f / (100.0f - amount);
    int left = std::min(0, static_cast<int>(cx - k * cx - 0.5f));
    int top = std::min(0, static_cast<int>(cy - k * cy - 0.5f));
    int right = std::max(w, static_cast<int>(cx - (cx - static_cast<float>(w)) * k + 0.5f));
    int bottom = std::max(h, static_cast<int>(cy - (cy - static_cast<float>(h)) * k + 0.5f));
    const int reachX = std::max(std::abs(left), right - w);
    const int reachY = std::max(std::abs(top), bottom - h);
    const int samples = std::max(10, static_cast<int>(std::hypot(static_cast<float>(std::min(reachX, w)),
                                                                 static_cast<float>(std::min(reachY, h)))));
    if (fixed) {
        left = 0;
        top = 0;
        right = w;
        bottom = h;
    } else {
        // Cut the streaks, never the picture: what the far side cannot keep comes off the near one.
        right = std::max(std::min(right, left + maxCanvas), w);
        left = std::max(left, right - maxCanvas);
        bottom = std::max(std::min(bottom, top + maxCanvas), h);
        top = std::max(top, bottom - maxCanvas);
        centreX -= static_cast<float>(right - w + left) * 0.5f;
        centreY -= static_cast<float>(bottom - h + top) * 0.5f;
    }
    const RadialConstants constants = {samples,
                                       amount * 0.01f / static_cast<float>(samples),
                                       {cx, cy},
                                       {static_cast<float>(left), static_cast<float>(top)},
                                       {0, 0}};
    return drawPass(resource->radial, *resource->constants, constants, image, static_cast<uint32_t>(right - left),
                    static_cast<uint32_t>(bottom - top));
}

EffectBase::ImagePtr BlurFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    return blur(*image, context.view.cx, context.view.cy, static_cast<float>(amount.getValue(context)),
                static_cast<float>(x.getValue(context)), static_cast<float>(y.getValue(context)), fixedSize.value);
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

void BlurDirectionFilter::createCommonResource()
{
    if (hasGpu()) {
        resource = std::make_shared<CommonResource>();
    }
}

void BlurDirectionFilter::shareResource(const EffectBase& prototype)
{
    resource = dynamic_cast<const BlurDirectionFilter&>(prototype).resource;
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
        assert(::Media::Direct3DService::Get().context->lockedByThisThread() && "filters draw under the GPU lock");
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
