/*
 * Produces the picture for a mask selection at render time, testing the choices in the order
 * figure, scene, buffer name, file path. Figures are drawn by the resource service in white, with
 * a line wide enough to fill the shape. Scenes and files come from the cache service's image
 * cache, and "*name" buffers come from the render's resource cache. preloadMaskImage asks the
 * image cache ahead for the same scene frame or file that getMaskImage later reads.
 */
#include "effect/item/EffectItemMaskSelect.h"

#include "cache/CacheService.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "resource/FigureList.h"
#include "resource/ResourceService.h"
#include "system/Singleton.h"

// Where a mask selection's picture comes from at render time: the caches for files and scenes,
// the render's named buffers for "*name".
namespace Effect {

namespace {

constexpr int defaultYuvSetting[2] = {0, 0};
// A line that wide always fills the shape.
constexpr float maskFigureLine = 65536.0f;

bool isBufferName(const std::wstring& path)
{
    return !path.empty() && path.front() == L'*';
}

} // namespace

std::shared_ptr<Media::ResourceBuffer> EffectItemMaskSelect::getMaskImage(const Render::RenderContext& context,
                                                                          uint32_t width, uint32_t height) const
{
    // This may be null. Only the scene and file branches need it; figures and buffer names do not.
    auto* caches = System::Singleton<Cache::CacheService>::find();
    if (figure >= 0) {
        return System::Singleton<Resource::ResourceService>::get().figures.createFigure(
            figure, context.scene, width, height, D2D1::ColorF(1, 1, 1, 1), maskFigureLine, false);
    }
    if (scene >= 0) {
        // Scene 0 gives no image.
        if (scene == 0 || caches == nullptr) {
            return {};
        }
        // The frame is taken at getSceneTime, so the fit check's stretching applies here too.
        const auto frame =
            caches->getImageCache().getMovieFrame(Cache::MakeSceneFileName(scene), 0, getSceneTime(context));
        return Cache::makeResourceBuffer(frame, defaultYuvSetting);
    }
    if (isBufferName(path)) {
        if (context.resourceCache == nullptr) {
            return {};
        }
        const auto buffer = context.resourceCache->findMaskBuffer(path);
        // The stored buffer is cloned, so the caller gets a texture of its own and the render's
        // buffer stays unchanged.
        return buffer ? std::shared_ptr<Media::ResourceBuffer>(buffer->clone()) : nullptr;
    }
    if (path.empty() || caches == nullptr) {
        return {};
    }
    return Cache::makeResourceBuffer(caches->getImageCache().getImage(path), defaultYuvSetting);
}

std::unique_ptr<Media::ResourceBuffer> EffectItemMaskSelect::getFigureWindow(const Render::RenderContext& context,
                                                                             uint32_t width, uint32_t height,
                                                                             const Resource::FigureWindow& window) const
{
    // Only figures can be drawn in part, so scenes, buffers and files give null.
    if (figure < 0) {
        return {};
    }
    return System::Singleton<Resource::ResourceService>::get().figures.createFigureWindow(
        figure, context.scene, width, height, window, D2D1::ColorF(1, 1, 1, 1), maskFigureLine, false);
}

void EffectItemMaskSelect::preloadMaskImage(const Render::RenderContext& context) const
{
    auto* caches = System::Singleton<Cache::CacheService>::find();
    // Figures are not preloaded, because getMaskImage draws them directly.
    if (caches == nullptr || figure >= 0) {
        return;
    }
    // Scene 0 and "*" buffer names are skipped, since getMaskImage reads neither of them from the
    // image cache.
    if (scene > 0) {
        caches->getImageCache().requestMovieFrame(Cache::MakeSceneFileName(scene), 0, getSceneTime(context));
    } else if (scene < 0 && !path.empty() && !isBufferName(path)) {
        caches->getImageCache().requestImage(path);
    }
}

} // namespace Effect
