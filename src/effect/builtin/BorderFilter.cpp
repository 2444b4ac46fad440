#include "effect/builtin/BorderFilter.h"

#include "effect/builtin/BokehFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "effect/input/MovieLoad.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Border_outlinePhased_ps.h"
#include "shaders/Border_outlineScaled_ps.h"
#include "shaders/Border_outlineSpectral_ps.h"
#include "shaders/Border_outline_ps.h"
#include "shaders/Border_patternOutlinePhased_ps.h"
#include "shaders/Border_patternOutlineScaled_ps.h"
#include "shaders/Border_patternOutlineSpectral_ps.h"
#include "shaders/Border_patternOutline_ps.h"
#include "system/Singleton.h"

#include <cassert>
#include <cmath>

namespace Effect {

using namespace FilterPasses;

namespace {

struct BorderFilterConstants {
    float color[4];
    float offset[2];
    float step[2];
    float ratio[2];
    int32_t range;
    float inverseRange;
    float limit;
    // The convolved sums' bottom half and grid height.
    int32_t split;
    int32_t gridRows;
    int32_t gridColumns;
};
static_assert(sizeof(BorderFilterConstants) == 64);

// Linear with a transparent border.
constexpr size_t borderSampler = 0;

} // namespace

BorderFilter::CommonResource::CommonResource()
{
    outline.loadFromMemory(Border_outline_ps);
    outlineScaled.loadFromMemory(Border_outlineScaled_ps);
    patternOutline.loadFromMemory(Border_patternOutline_ps);
    patternOutlineScaled.loadFromMemory(Border_patternOutlineScaled_ps);
    outlineSpectral.loadFromMemory(Border_outlineSpectral_ps);
    patternOutlineSpectral.loadFromMemory(Border_patternOutlineSpectral_ps);
    outlinePhased.loadFromMemory(Border_outlinePhased_ps);
    patternOutlinePhased.loadFromMemory(Border_patternOutlinePhased_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BorderFilterConstants));
}

BorderFilter::CommonResource::~CommonResource() = default;

BorderFilter::BorderFilter()
    : EffectBase(effectName, KindFilter, MediaVideo),
      pattern(items, L"パターン画像", getMediaFileFilter(MediaFileKind::image), L"")
{
    category = L"装飾";
}

void BorderFilter::createCommonResource()
{
    if (System::Singleton<::Media::Direct3DService>::instance) {
        resource = std::make_shared<CommonResource>();
    }
}

void BorderFilter::shareResource(const EffectBase& prototype)
{
    resource = dynamic_cast<const BorderFilter&>(prototype).resource;
}

void BorderFilter::preInputVideo(Render::RenderContext&)
{
    if (!pattern.path.empty() && cacheService) {
        cacheService->getVramCache().requestResource(pattern.path);
    }
}

EffectBase::ImagePtr BorderFilter::createBorder(::Media::ResourceBuffer& image, int a, int b, const ::Media::RGBF& rgb,
                                                const std::wstring& patternFile) const
{
    ::Media::Direct3DService& service = ::Media::Direct3DService::Get();
    assert(service.context->lockedByThisThread() && "filters draw under the GPU lock");
    // First: waiting for the cache lets other tasks use the GPU and its bindings meanwhile.
    std::shared_ptr<::Media::ResourceBuffer> tile;
    if (!patternFile.empty() && cacheService) {
        tile = cacheService->getVramCache().getResource(patternFile);
        if (tile && !tile->hasTexture()) {
            tile.reset();
        }
    }
    const auto w = static_cast<float>(image.width);
    const auto h = static_cast<float>(image.height);
    auto border = std::make_unique<::Media::ResourceBuffer>(image.width + 2 * static_cast<uint32_t>(a),
                                                            image.height + 2 * static_cast<uint32_t>(a));
    BorderFilterConstants constants{{rgb.r, rgb.g, rgb.b, 1.0f}, {}, {}, {}, 0, 0, 0, 0, 0, 0};
    const auto square = [](float v) { return v * v; };
    if (a <= directLimit) {
        constants.range = a;
        constants.inverseRange = 1.0f / static_cast<float>(a);
        constants.offset[0] = constants.offset[1] = static_cast<float>(-a);
        constants.limit = square(static_cast<float>(a * b) / 100.0f + 1.0f);
        const auto grid = a >= spectralFrom ? BorderSpectrum::gridFor(image.width, image.height, a) : std::nullopt;
        if (grid) {
            auto sums = resource->spectrum.sums(image, a, *grid);
            constants.split = grid->split;
            constants.gridRows = static_cast<int32_t>(grid->rows);
            service.context->updateBuffer(*resource->constants, &constants);
            service.context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, resource->constants.get());
            if (tile) {
                resource->patternOutlineSpectral.draw(*border, *sums, *tile, nullptr);
            } else {
                resource->outlineSpectral.draw(*border, *sums, resource->constants.get(), nullptr);
            }
            return border;
        }
        service.context->updateBuffer(*resource->constants, &constants);
        service.context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, resource->constants.get());
        if (tile) {
            resource->patternOutline.draw(*border, image, *tile, nullptr);
        } else {
            resource->outline.draw(*border, image, resource->constants.get(), nullptr);
        }
        return border;
    }
    const int m = a / directLimit + 1;
    // With a pattern the walk reads the picture itself.
    ImagePtr shrunk = tile ? nullptr : BokehFilter::downscale(image.clone(), m);
    ::Media::ResourceBuffer& walked = tile ? image : *shrunk;
    if (const auto plan = BorderReduction::plan(image.width, image.height, walked.width, walked.height, a)) {
        auto sums = resource->spectrum.phaseSums(walked, plan->kernel, plan->grid);
        constants.offset[0] = plan->origin[0];
        constants.offset[1] = plan->origin[1];
        constants.ratio[0] = plan->scale[0];
        constants.ratio[1] = plan->scale[1];
        constants.step[0] = static_cast<float>(plan->kernel.phasesX);
        constants.step[1] = static_cast<float>(plan->kernel.phasesY);
        constants.range = plan->kernel.radius;
        constants.limit = square(static_cast<float>(plan->range * b) / 100.0f + 1.0f);
        constants.split = plan->grid.split;
        constants.gridRows = static_cast<int32_t>(plan->grid.rows);
        constants.gridColumns = static_cast<int32_t>(plan->grid.columns);
        service.context->updateBuffer(*resource->constants, &constants);
        service.context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, resource->constants.get());
        if (tile) {
            resource->patternOutlinePhased.draw(*border, *sums, *tile, nullptr);
        } else {
            resource->outlinePhased.draw(*border, *sums, resource->constants.get(), nullptr);
        }
        return border;
    }
    const int o = (a + m) / m;
    const auto fo = static_cast<float>(o);
    const auto reach = static_cast<float>(2 * (m - 1) + a);
    constants.range = o;
    constants.inverseRange = 1.0f / fo;
    constants.ratio[0] = 1.0f / w;
    constants.ratio[1] = 1.0f / h;
    constants.step[0] = reach / (w * fo);
    constants.step[1] = reach / (h * fo);
    constants.offset[0] = -static_cast<float>(a) / w - fo * constants.step[0];
    constants.offset[1] = -static_cast<float>(a) / h - fo * constants.step[1];
    constants.limit = square(fo * static_cast<float>(b) / 100.0f + 1.0f);
    service.context->updateBuffer(*resource->constants, &constants);
    service.context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, resource->constants.get());
    service.bindSampler0(Resource::ResourceService::Get().samplerStates.get(borderSampler));
    if (tile) {
        resource->patternOutlineScaled.draw(*border, image, *tile, nullptr);
        return border;
    }
    resource->outlineScaled.draw(*border, *shrunk, resource->constants.get(), nullptr);
    return border;
}

EffectBase::ImagePtr BorderFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    const int a = nearest(size.getValue(context));
    if (a <= 0) {
        return image;
    }
    ImagePtr border = createBorder(*image, a, nearest(blur.getValue(context)), color.getColor(context), pattern.path);
    offsetCopy(*border, *image, -a, -a, BlendOver);
    return border;
}

} // namespace Effect
