#include "effect/builtin/MonochromeFilter.h"

#include "effect/ColorSpace.h"
#include "effect/builtin/ColorFilter.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/Monochrome_ps.h"
#include "system/Singleton.h"

#include <cassert>

namespace Effect {

namespace {

struct MonochromeConstants {
    float level[4];
    float yuv[3];
    float unused;
};
static_assert(sizeof(MonochromeConstants) == 32);

} // namespace

MonochromeFilter::CommonResource::CommonResource()
{
    monochrome.loadFromMemory(Monochrome_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(MonochromeConstants));
}

MonochromeFilter::CommonResource::~CommonResource() = default;

MonochromeFilter::MonochromeFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = colorCategory;
}

void MonochromeFilter::createCommonResource()
{
    if (System::Singleton<::Media::Direct3DService>::instance) {
        resource = std::make_shared<CommonResource>();
    }
}

void MonochromeFilter::shareResource(const EffectBase& prototype)
{
    resource = dynamic_cast<const MonochromeFilter&>(prototype).resource;
}

EffectBase::ImagePtr MonochromeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    ::Media::Direct3DService& service = ::Media::Direct3DService::Get();
    assert(service.context->lockedByThisThread() && "filters draw under the GPU lock");
    const auto d = static_cast<float>(strength.getValue(context) / 100.0);
    const auto yuv = ColorSpace::toYuv(color.getColor(context));
    const MonochromeConstants constants = {{keepLuminance.value ? 0.0f : d, d, d, 0.0f}, {yuv[0], yuv[1], yuv[2]}, 0};
    service.context->updateBuffer(*resource->constants, &constants);
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    resource->monochrome.draw(*result, *image, resource->constants.get(), nullptr);
    return result;
}

} // namespace Effect
