#include "render/RenderPlaybackWorkers.h"

#include "gpu/ContextLock.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageBufferCapture.h"
#include "media/RenderBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"

#include <limits>

namespace Render {

namespace {

constexpr auto playbackKey = static_cast<int32_t>(RenderTaskType::Playback);

} // namespace

RenderPlaybackWorkers::RenderPlaybackWorkers(RenderService& render) : render(render) {}

void RenderPlaybackWorkers::requestFrame(int frame, FrameDone done)
{
    render.getVideoWorker().requestRenderingFrame(
        RenderTaskType::Playback, frame,
        [this, done = std::move(done)](int number, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            auto image = std::make_shared<Media::ImageBufferCapture>();
            {
                const Gpu::ContextLock lock(*Media::Direct3DService::Get().context);
                image->capture(buffer, fitWidth, fitHeight);
            }
            done(number, std::move(image));
        });
}

void RenderPlaybackWorkers::requestAudio(int frame, AudioDone done)
{
    render.getAudioWorker().requestRenderingAudio(RenderTaskType::Playback, frame,
                                                  [done = std::move(done)](int number, Media::AudioBuffer& audio) {
                                                      done(number, std::shared_ptr<Media::AudioBuffer>(audio.clone()));
                                                  });
}

int RenderPlaybackWorkers::queuedFrames() const
{
    return static_cast<int>(render.getVideoWorker().getFrameWorker().getQueuedCount());
}

int RenderPlaybackWorkers::queuedAudio() const
{
    return static_cast<int>(render.getAudioWorker().getFrameWorker().getQueuedCount());
}

void RenderPlaybackWorkers::cancelFrames()
{
    RenderVideoWorker& video = render.getVideoWorker();
    // Past every frame: a playback frame being drawn stops at its next object instead of keeping
    // the caller waiting for all of it. The next start lowers it again.
    video.playbackFloor = std::numeric_limits<int>::max();
    video.getFrameWorker().cancelTasks(playbackKey);
    video.getFrameWorker().waitIdle();
}

void RenderPlaybackWorkers::cancelAudio()
{
    Worker::WorkerThread& worker = render.getAudioWorker().getFrameWorker();
    worker.cancelTasks(playbackKey);
    worker.waitIdle();
}

void RenderPlaybackWorkers::setFrameFit(uint32_t width, uint32_t height)
{
    fitWidth = width;
    fitHeight = height;
}

void RenderPlaybackWorkers::setPlaybackFloor(int frame)
{
    render.getVideoWorker().playbackFloor = frame;
}

} // namespace Render
