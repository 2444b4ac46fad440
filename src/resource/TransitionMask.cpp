// The wipe masks of the transition list: alpha 1 where the new picture shows.
#include "resource/TransitionMask.h"

#include "cache/CacheService.h"
#include "cache/ImageCache.h"
#include "cache/VramCache.h"
#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceBuffer.h"
#include "resource/Brush.h"
#include "resource/PathData.h"
#include "resource/ResourceService.h"
#include "resource/TransitionEffects.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"

#include <algorithm>
#include <exception>

namespace Resource {

namespace {

// Linear filtering, clamped.
constexpr size_t clampSampler = 1;
constexpr int defaultYuvSetting[2] = {0, 0};
// Upper bound for blur. createImageWipeMask clamps again because it is also called directly.
constexpr int maxBlur = 10000;

// What a registry without the clip and blur effects gives.
class MissingEffects final : public TransitionEffects {
public:
    // Every member throws through notFound, naming the effect type that is absent.
    void clipAngle(Media::ResourceBuffer&, float, float, float, float, int) const override
    {
        notFound("Effect::AngleClipFilter");
    }
    void clipLine(Media::ResourceBuffer&, float, float, float, int) const override
    {
        notFound("Effect::LineClipFilter");
    }
    std::unique_ptr<Media::ResourceBuffer> blur(std::unique_ptr<Media::ResourceBuffer>, int) const override
    {
        notFound("Effect::BokashiFilter");
    }

private:
    [[noreturn]] static void notFound(const char* type)
    {
        throw System::Exception::fromMessage("Effect::EffectService::getDefaultEffect", "default effect not found",
                                             type);
    }
};

// The seam's default. It is a static object, so the pointer stays valid for the whole process.
const MissingEffects missingEffects;

// A new texture in the device's pixel format, filled with black at the given alpha. The clip wipes
// use alpha 1 and then cut parts away; shapes use alpha 0 and are painted in.
std::unique_ptr<Media::ResourceBuffer> clearedMask(uint32_t width, uint32_t height, float alpha)
{
    auto mask =
        Media::ResourceBuffer::create(width, height, System::Singleton<Media::Direct3DService>::get().pixelFormat);
    const float rgba[4] = {0, 0, 0, alpha};
    mask->clear(rgba);
    return mask;
}

// The shape filled in white, centred, box-sized; none when the drawing fails.
std::unique_ptr<Media::ResourceBuffer> growingShape(const Transition& entry, uint32_t width, uint32_t height,
                                                    float progress, bool keepAspect)
{
    auto mask = clearedMask(width, height, 0);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The box grows linearly with progress and entry.scale. E.g. 1920x1080 at scale 1 and progress
    // 0.5 gives 960x540 at (480, 270); with keepAspect it gives 960x960 at (480, 60).
    float boxWidth = w * entry.scale * progress;
    float boxHeight = h * entry.scale * progress;
    if (keepAspect) {
        boxWidth = boxHeight = progress * std::max(w, h) * entry.scale;
    }
    // Nothing shows yet (also for a progress that is not a number).
    if (!(boxWidth > 0 && boxHeight > 0)) {
        return mask;
    }
    try {
        // The scope spans the Direct2D drawing on the mask's surface. The white fill sets alpha 1
        // inside the path's geometry, which is fitted to the box.
        const auto surface = mask->getSurface();
        const Media::RenderTargetDirect3D::DrawScope scope(*surface);
        ID2D1RenderTarget* target = surface->get();
        const auto brush = ColorBrush::create(target, D2D1::ColorF(1, 1, 1, 1));
        const auto geometry =
            entry.path->createPathGeometry((w - boxWidth) / 2, (h - boxHeight) / 2, boxWidth, boxHeight);
        target->FillGeometry(geometry.Get(), brush.Get());
    } catch (const std::exception& error) {
        // A half-drawn shape would show as a wrong wipe: no mask instead.
        System::Log::warn("Resource::createWipeMask", "wipe shape not drawn: %s", error.what());
        return nullptr;
    }
    return mask;
}

} // namespace

System::Seam<const TransitionEffects*>& TransitionEffects::seam()
{
    // Made on the first call, starting at missingEffects until the effect layer installs its own.
    static System::Seam<const TransitionEffects*> seam(System::SeamThread::Workers, &missingEffects);
    return seam;
}

const TransitionEffects& TransitionEffects::get()
{
    return *seam().get();
}

std::unique_ptr<Media::ResourceBuffer> createWipeMask(const Transition& entry, uint32_t width, uint32_t height,
                                                      float progress, int blur, bool keepAspect)
{
    if (width == 0 || height == 0) {
        return nullptr;
    }
    // Callers pass their items' values; a negative or runaway blur would break the edge formulas.
    blur = std::clamp(blur, 0, maxBlur);
    if (!entry.path) {
        return createImageWipeMask(entry, width, height, progress, blur, keepAspect);
    }
    // Fetched once here. With no effects installed, the clock and straight wipes throw, while a
    // shape wipe throws only when it has blur to apply.
    const TransitionEffects& effects = TransitionEffects::get();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    std::unique_ptr<Media::ResourceBuffer> mask;
    switch (entry.kind) {
    case Transition::KindClock:
        mask = clearedMask(width, height, 1);
        // The range runs from -360 at progress 0 to 0 at progress 1; e.g. progress 0.25 gives -270
        // from base 90.
        effects.clipAngle(*mask, 90, -(1 - progress) * 360, 0, 0, blur);
        return mask;
    case Transition::KindHorizontal:
        mask = clearedMask(width, height, 1);
        // The line's x offset runs from -w/2 to +w/2 with progress, e.g. width 1920 at progress
        // 0.25 gives -480.
        effects.clipLine(*mask, -90, (progress - 0.5f) * w, 0, blur);
        return mask;
    case Transition::KindVertical:
        mask = clearedMask(width, height, 1);
        // The same sweep along y, e.g. height 1080 at progress 0.75 gives 270.
        effects.clipLine(*mask, 0, 0, (progress - 0.5f) * h, blur);
        return mask;
    default:
        mask = growingShape(entry, width, height, progress, keepAspect);
        // A null mask means the shape failed, and it stays null. Blur 0 skips the effect, so an
        // unblurred shape needs no installed effects.
        if (mask && blur > 0) {
            return effects.blur(std::move(mask), blur);
        }
        return mask;
    }
}

std::unique_ptr<Media::ResourceBuffer> createImageWipeMask(const Transition& entry, uint32_t width, uint32_t height,
                                                           float progress, int blur, bool keepAspect)
{
    // find rather than get: without a cache service there is no image, and the result is null.
    auto* caches = System::Singleton<Cache::CacheService>::find();
    if (width == 0 || height == 0 || entry.file.empty() || caches == nullptr) {
        return nullptr;
    }
    blur = std::clamp(blur, 0, maxBlur);
    std::shared_ptr<Media::ImageBuffer> picture;
    // The cache may need the GPU to finish its read.
    Gpu::ContextLock::releasedDuring([&] { picture = caches->getImageCache().getImage(entry.file); });
    auto image = Cache::makeResourceBuffer(picture, defaultYuvSetting);
    // A null, textureless or empty image gives no mask rather than a blank one.
    if (!image || !image->hasTexture() || image->width == 0 || image->height == 0) {
        return nullptr;
    }
    auto mask =
        Media::ResourceBuffer::create(width, height, System::Singleton<Media::Direct3DService>::get().pixelFormat);
    // g is half the width of the edge band: blur 0 gives 16/384 ≈ 0.042, and blur 368 gives 1.
    // level runs from 1+g at progress 0 to -g at progress 1, so the band [level-g, level+g] starts
    // at [1, 1+2g] and ends at [-2g, 0].
    const float g = static_cast<float>(blur + 16) / 384;
    const float level = 1 - (2 * g + 1) * progress + g;
    float constants[4] = {level - g, level + g, 1, 1};
    if (keepAspect) {
        // The image is cropped to the mask's aspect instead of stretched.
        const double l = (static_cast<double>(height) * image->width) / (static_cast<double>(width) * image->height);
        if (l >= 1) {
            constants[2] = static_cast<float>(1 / l);
        } else {
            constants[3] = static_cast<float>(l);
        }
    }
    ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // The constants and sampler slot 0 must be set before the draw, which reads the shared
    // constant buffer and samples the image through the clamped linear sampler.
    resources.shaders.setSharedConstants(constants);
    System::Singleton<Media::Direct3DService>::get().bindSampler0(resources.samplerStates.get(clampSampler));
    resources.shaders.general(ShaderList::TransitionMask)
        .draw(*mask, *image, &resources.shaders.sharedConstantBuffer(), nullptr);
    return mask;
}

} // namespace Resource
