#include "effect/builtin/BokashiFilter.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/BoxBlur_clampHorizontal_cs.h"
#include "shaders/BoxBlur_clampHorizontal_ps.h"
#include "shaders/BoxBlur_clampVertical_cs.h"
#include "shaders/BoxBlur_clampVertical_ps.h"
#include "shaders/BoxBlur_expandHorizontal_cs.h"
#include "shaders/BoxBlur_expandHorizontal_ps.h"
#include "shaders/BoxBlur_expandVertical_cs.h"
#include "shaders/BoxBlur_expandVertical_ps.h"
#include "shaders/BoxBlur_transparentHorizontal_cs.h"
#include "shaders/BoxBlur_transparentHorizontal_ps.h"
#include "shaders/BoxBlur_transparentVertical_cs.h"
#include "shaders/BoxBlur_transparentVertical_ps.h"
#include "system/Singleton.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <vector>

namespace Effect {

namespace {

// Lines per compute thread group, as the passes declare it.
constexpr unsigned linesPerGroup = 64;

struct PassConstants {
    int32_t width;
    int32_t height;
    int32_t range;
    float divide;
    int32_t segmentLength;
    int32_t inputWidth;
    int32_t inputHeight;
    int32_t unused;
};
static_assert(sizeof(PassConstants) == 32);

// Output texels one compute thread slides along: long enough that reading in the window before
// the first one stays a small part of the segment's work.
int segmentLengthFor(int range)
{
    return std::max(64, 2 * range);
}

size_t passIndex(int mode, bool vertical)
{
    const size_t base = mode == FixedTransparent ? 2 : mode == FixedClamp ? 4 : 0;
    return base + (vertical ? 1 : 0);
}

int nearest(double value)
{
    return static_cast<int>(std::lround(value));
}

void assertLocked()
{
    assert(::Media::Direct3DService::Get().context->lockedByThisThread() && "filters draw under the GPU lock");
}

EffectBase::ImagePtr curve(::Media::ResourceBuffer& image, size_t shader, float value)
{
    assertLocked();
    Resource::ShaderList& shaders = Resource::ResourceService::Get().shaders;
    auto result = ::Media::ResourceBuffer::create(image.width, image.height, image.getFormat());
    const float constants[4] = {value, 0, 0, 0};
    shaders.setSharedConstants(constants);
    shaders.general(shader).draw(*result, image, &shaders.sharedConstantBuffer(), nullptr);
    return result;
}

} // namespace

BokashiFilter::CommonResource::CommonResource()
{
    pixelPasses[0].loadFromMemory(BoxBlur_expandHorizontal_ps);
    pixelPasses[1].loadFromMemory(BoxBlur_expandVertical_ps);
    pixelPasses[2].loadFromMemory(BoxBlur_transparentHorizontal_ps);
    pixelPasses[3].loadFromMemory(BoxBlur_transparentVertical_ps);
    pixelPasses[4].loadFromMemory(BoxBlur_clampHorizontal_ps);
    pixelPasses[5].loadFromMemory(BoxBlur_clampVertical_ps);
    computePasses[0].loadFromMemory(BoxBlur_expandHorizontal_cs);
    computePasses[1].loadFromMemory(BoxBlur_expandVertical_cs);
    computePasses[2].loadFromMemory(BoxBlur_transparentHorizontal_cs);
    computePasses[3].loadFromMemory(BoxBlur_transparentVertical_cs);
    computePasses[4].loadFromMemory(BoxBlur_clampHorizontal_cs);
    computePasses[5].loadFromMemory(BoxBlur_clampVertical_cs);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(PassConstants));
}

BokashiFilter::CommonResource::~CommonResource() = default;

BokashiFilter::BokashiFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"ぼかし";
}

void BokashiFilter::createCommonResource()
{
    if (System::Singleton<::Media::Direct3DService>::instance) {
        resource = std::make_shared<CommonResource>();
    }
}

void BokashiFilter::shareResource(const EffectBase& prototype)
{
    resource = dynamic_cast<const BokashiFilter&>(prototype).resource;
}

void BokashiFilter::setPassConstants(uint32_t width, uint32_t height, int range, uint32_t inputWidth,
                                     uint32_t inputHeight) const
{
    const PassConstants constants = {static_cast<int32_t>(width),
                                     static_cast<int32_t>(height),
                                     range,
                                     1.0f / static_cast<float>(2 * range + 1),
                                     segmentLengthFor(range),
                                     static_cast<int32_t>(inputWidth),
                                     static_cast<int32_t>(inputHeight),
                                     0};
    ::Media::Direct3DService::Get().context->updateBuffer(*resource->constants, &constants);
}

EffectBase::ImagePtr BokashiFilter::blurPixelShader(ImagePtr image, ::Media::PixelShader& shader, uint32_t width,
                                                    uint32_t height, int range) const
{
    if (range == 0) {
        return image;
    }
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    setPassConstants(width, height, range, image->width, image->height);
    ::Media::Direct3DService::Get().context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, resource->constants.get());
    shader.draw(*result, *image, nullptr);
    return result;
}

EffectBase::ImagePtr BokashiFilter::blurComputeShader(ImagePtr image, ::Media::ComputeShader& shader, uint32_t width,
                                                      uint32_t height, int range, bool vertical) const
{
    if (range == 0) {
        return image;
    }
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    dispatchPass(*image, image->width, image->height, *result, shader, width, height, range, vertical);
    return result;
}

void BokashiFilter::dispatchPass(::Media::ResourceBuffer& input, uint32_t inputWidth, uint32_t inputHeight,
                                 ::Media::ResourceBuffer& output, ::Media::ComputeShader& shader, uint32_t width,
                                 uint32_t height, int range, bool vertical) const
{
    const unsigned length = vertical ? height : width;
    const unsigned segments = (length + unsigned(segmentLengthFor(range)) - 1) / unsigned(segmentLengthFor(range));
    const unsigned lineGroups = ((vertical ? width : height) + linesPerGroup - 1) / linesPerGroup;
    ::Media::Direct3DService& service = ::Media::Direct3DService::Get();
    setPassConstants(width, height, range, inputWidth, inputHeight);
    service.context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, resource->constants.get());
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, &input.createShaderResourceView());
    service.setComputeUnorderedAccessView(0, output.createUnorderedAccessView());
    shader.dispatch(lineGroups, segments, 1);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, nullptr);
    service.context->setComputeUnorderedAccessView(0, nullptr);
}

EffectBase::ImagePtr BokashiFilter::expandingPasses(ImagePtr image, int vertical, int horizontal) const
{
    struct Step {
        bool vertical;
        int range;
    };
    std::vector<Step> steps;
    for (const Step step : {Step{true, vertical - vertical / 2}, Step{false, horizontal - horizontal / 2},
                            Step{true, vertical / 2}, Step{false, horizontal / 2}}) {
        if (step.range > 0) {
            steps.push_back(step);
        }
    }
    if (steps.empty()) {
        return image;
    }
    // Each pass grows the picture, so four canvases of four sizes would each stay in the texture
    // pool; two of the final size, used in turn from their top left, hold the same pixels.
    const uint32_t finalWidth = image->width + 2 * static_cast<uint32_t>(horizontal);
    const uint32_t finalHeight = image->height + 2 * static_cast<uint32_t>(vertical);
    std::array<ImagePtr, 2> canvases;
    ::Media::ResourceBuffer* source = image.get();
    uint32_t width = image->width;
    uint32_t height = image->height;
    for (size_t i = 0; i < steps.size(); ++i) {
        ImagePtr& canvas = canvases[i % 2];
        if (!canvas) {
            canvas = std::make_unique<::Media::ResourceBuffer>(finalWidth, finalHeight);
        }
        const Step& step = steps[i];
        const uint32_t growth = 2 * static_cast<uint32_t>(step.range);
        const uint32_t nextWidth = width + (step.vertical ? 0 : growth);
        const uint32_t nextHeight = height + (step.vertical ? growth : 0);
        dispatchPass(*source, width, height, *canvas, resource->computePasses[passIndex(Expand, step.vertical)],
                     nextWidth, nextHeight, step.range, step.vertical);
        source = canvas.get();
        width = nextWidth;
        height = nextHeight;
        if (i == 0) {
            // Recorded before any later pass: its texture can go back to the pool.
            image.reset();
        }
    }
    return std::move(canvases[(steps.size() - 1) % 2]);
}

EffectBase::ImagePtr BokashiFilter::blur(ImagePtr image, int size, float aspect, int mode) const
{
    if (size <= 0 || !image || !image->hasTexture() || !resource) {
        return image;
    }
    assertLocked();
    int horizontal = size;
    int vertical = size;
    if (aspect > 0.0f) {
        vertical = std::max(0, static_cast<int>((1.0f - aspect) * static_cast<float>(size)));
    } else if (aspect < 0.0f) {
        horizontal = std::max(0, static_cast<int>((1.0f + aspect) * static_cast<float>(size)));
    }
    if (mode != FixedTransparent && mode != FixedClamp) {
        return expandingPasses(std::move(image), vertical, horizontal);
    }
    const auto pass = [&](ImagePtr input, bool isVertical, int range) {
        const uint32_t width = input->width;
        const uint32_t height = input->height;
        return boxPass(std::move(input), mode, isVertical, width, height, range);
    };
    image = pass(std::move(image), true, vertical - vertical / 2);
    image = pass(std::move(image), false, horizontal - horizontal / 2);
    image = pass(std::move(image), true, vertical / 2);
    return pass(std::move(image), false, horizontal / 2);
}

EffectBase::ImagePtr BokashiFilter::boxBlur(ImagePtr image, unsigned radius) const
{
    if (radius == 0 || !image || !image->hasTexture() || !resource) {
        return image;
    }
    assertLocked();
    const int range = static_cast<int>(radius);
    const uint32_t inputWidth = image->width;
    const uint32_t width = inputWidth + 2 * radius;
    const uint32_t height = image->height + 2 * radius;
    image = boxPass(std::move(image), Expand, true, inputWidth, height, range);
    return boxPass(std::move(image), Expand, false, width, height, range);
}

EffectBase::ImagePtr BokashiFilter::boxPass(ImagePtr image, int mode, bool vertical, uint32_t width, uint32_t height,
                                            int range) const
{
    if (range == 0 || !image || !image->hasTexture() || !resource) {
        return image;
    }
    assertLocked();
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
    const int strength = nearest(light.getValue(context));
    const int mode = fixedSize.value ? FixedClamp : Expand;
    const int range = nearest(size.getValue(context));
    const auto ratio = static_cast<float>(aspect.getValue(context) * 0.01);
    if (strength <= 0) {
        return blur(std::move(image), range, ratio, mode);
    }
    const float base = static_cast<float>(strength) * 0.15f + 1.0f;
    ImagePtr expanded = lightExpand(*image, base);
    image.reset();
    ImagePtr blurred = blur(std::move(expanded), range, ratio, mode);
    return lightCompress(*blurred, 1.0f / base);
}

} // namespace Effect
