/*
 * Implements the inputs that are not read from a media file. SceneLoad plays another scene through
 * the same image and audio caches as a movie, naming the source with getSourceName and always
 * using track 0; scene 0 means none is chosen. FrameLoad and AudioBufferLoad copy the context's
 * frame or audio buffer and can clear it afterwards. BeforeObjectLoad takes over the previous
 * object's image from the context.
 */
#include "effect/input/SceneInputs.h"

#include "cache/AudioCache.h"
#include "cache/ImageCache.h"
#include "cache/VramCache.h"
#include "edit/UpdateSection.h"
#include "effect/input/MediaEdit.h"
#include "effect/input/MovieLoad.h"
#include "gpu/ContextLock.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/AudioRenderContext.h"
#include "render/context/RenderContext.h"

namespace Effect {

SceneLoad::SceneLoad()
    : EffectBase(effectName, KindInput, MediaVideoAudio), InputMovieEffect(&position, &speed, &scene, &loop)
{
    target = TargetVideoAudio;
    speed.notifyChange = true;
    scene.notifyChange = true;
    initPlayPositionItem();
}

EffectBase::ImagePtr SceneLoad::inputVideo(Render::RenderContext& context)
{
    // With scene 0 (none chosen), stale-free information missing, or no cache, there is no frame.
    if (!cacheService || scene.value == 0 || !updateMediaInfo()) {
        return nullptr;
    }
    std::shared_ptr<::Media::ImageBuffer> frame;
    // The scene's frame may still be drawing: no waiting with the GPU held.
    Gpu::ContextLock::releasedDuring(
        [&] { frame = cacheService->getImageCache().getMovieFrame(getSourceName(), 0, getVideoPlayTime(context)); });
    // Scene frames get no YUV setting: both values are 0.
    const int noSetting[2] = {0, 0};
    return Cache::makeResourceBuffer(frame, noSetting);
}

void SceneLoad::preInputVideo(Render::RenderContext& context)
{
    if (cacheService && scene.value != 0 && updateMediaInfo()) {
        cacheService->getImageCache().requestMovieFrame(getSourceName(), 0, getVideoPlayTime(context));
    }
}

EffectBase::AudioPtr SceneLoad::inputAudio(Render::AudioRenderContext& context)
{
    return readSourceAudio(cacheService, context, 0);
}

void SceneLoad::preInputAudio(Render::AudioRenderContext& context)
{
    requestSourceAudio(cacheService, context, 0);
}

std::wstring SceneLoad::getDisplayName() const
{
    // Scene 0, or a scene the edit service gives no name, falls back to the effect's name.
    const std::wstring name = scene.value != 0 ? MediaEdit::get().getSceneName(scene.value) : std::wstring();
    return name.empty() ? EffectBase::getDisplayName() : name;
}

bool SceneLoad::procItemEvent(const ItemEvent& event)
{
    EffectItem* const* changed = std::get_if<EffectItem*>(&event.argument);
    switch (event.type) {
    case ItemEvent::ItemChanged:
        if (changed && *changed == &speed) {
            return fitLengthToSpeed(event);
        }
        // Any other change re-reads the information and fits the object's length to it. When the
        // information cannot be read, the event reports unhandled.
        forgetMediaInfo();
        if (!updateMediaInfo()) {
            return false;
        }
        fitObjectLength(event, true);
        return true;
    default:
        return procCommonEvent(event);
    }
}

bool SceneLoad::openFileItemControl(SettingPanel& panel)
{
    return installInformationHook(panel, scene);
}

EffectBase::ImagePtr FrameLoad::inputVideo(Render::RenderContext& context)
{
    ::Media::RenderBuffer* frame = context.view.target;
    if (!frame || !frame->hasTexture()) {
        return nullptr;
    }
    // The copy is taken before any clear, so clearing does not affect the returned image.
    ImagePtr copy = frame->createResourceBuffer(keepAlpha.value);
    if (clearFrame.value) {
        const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        frame->clear(transparent);
    }
    return copy;
}

EffectBase::AudioPtr AudioBufferLoad::inputAudio(Render::AudioRenderContext& context)
{
    if (!context.target) {
        return nullptr;
    }
    // As with the frame, the clone comes before the clear.
    AudioPtr copy = context.target->clone();
    if (clearBuffer.value) {
        context.target->clear();
    }
    return copy;
}

EffectBase::ImagePtr BeforeObjectLoad::inputVideo(Render::RenderContext& context)
{
    if (!context.resourceCache || !context.previousImage) {
        return nullptr;
    }
    // The previous image is moved out of the context, so this input takes it over.
    return std::move(*context.previousImage);
}

} // namespace Effect
