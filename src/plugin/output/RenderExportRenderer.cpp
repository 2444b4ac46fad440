#include "plugin/output/RenderExportRenderer.h"

#include "gpu/ContextLock.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

namespace Plugin {

std::shared_ptr<Media::ImageBuffer> RenderExportRenderer::renderFrame(int frame, DXGI_FORMAT format, bool straightAlpha)
{
    std::shared_ptr<Media::ImageBuffer> result;
    Render::RenderVideoWorker& video = Render::RenderService::Get().getVideoWorker();
    video.requestRenderingFrame(
        Render::RenderTaskType::OneShot, frame,
        [&result, format, straightAlpha](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            const Gpu::ContextLock lock(*Media::Direct3DService::Get().context);
            result = buffer.createImageBuffer(int(format), straightAlpha);
        });
    // A frame that fails never calls back: the idle worker tells.
    video.getFrameWorker().waitIdle();
    return result;
}

std::shared_ptr<Media::RawAudioBuffer> RenderExportRenderer::renderAudio(int frame, int formatTag)
{
    std::shared_ptr<Media::RawAudioBuffer> result;
    Render::RenderAudioWorker& audio = Render::RenderService::Get().getAudioWorker();
    audio.requestRenderingAudio(Render::RenderTaskType::OneShot, frame,
                                [&result, formatTag](int, Media::AudioBuffer& rendered) {
                                    auto raw = std::make_shared<Media::RawAudioBuffer>();
                                    const AudioLayout layout = getExportAudioLayout(formatTag);
                                    raw->formatTag = formatTag;
                                    raw->channels = 2;
                                    raw->bitsPerSample = layout.bitsPerSample;
                                    raw->blockAlign = layout.blockAlign;
                                    rendered.convertTo(*raw);
                                    result = std::move(raw);
                                });
    audio.getFrameWorker().waitIdle();
    return result;
}

void RenderExportRenderer::waitIdle()
{
    Render::RenderService::Get().getVideoWorker().getFrameWorker().waitIdle();
    Render::RenderService::Get().getVideoWorker().getObjectWorker().waitIdle();
    Render::RenderService::Get().getAudioWorker().getFrameWorker().waitIdle();
    Render::RenderService::Get().getAudioWorker().getObjectWorker().waitIdle();
}

} // namespace Plugin
