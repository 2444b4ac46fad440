#include "render/RenderPlaybackWorkers.h"

#include "gpu/ContextLock.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageBufferCapture.h"
#include "media/RenderBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "system/Log.h"

#include <limits>

namespace Render {

namespace {

constexpr auto playbackKey = static_cast<int32_t>(RenderTaskType::Playback);

} // namespace

RenderPlaybackWorkers::RenderPlaybackWorkers(RenderService& render) : render(render) {}

void RenderPlaybackWorkers::requestFrame(int frame, FrameDone done)
{
    RenderVideoWorker& video = render.getVideoWorker();
    video.requestRenderingFrame(
        RenderTaskType::Playback, frame,
        [this, &video, done = std::move(done)](int number, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            std::shared_ptr<Media::ImageBufferCapture::Pending> pending;
            {
                const Gpu::ContextLock lock(*System::Singleton<Media::Direct3DService>::get().context);
                pending = std::make_shared<Media::ImageBufferCapture::Pending>(buffer, fitWidth, fitHeight);
            }
            // Counted from here until the delivery has run or was removed unrun.
            ++delivering;
            std::shared_ptr<void> delivered(nullptr, [this](void*) { --delivering; });
            // The frame worker walks the next frame while this one waits for the GPU; it waits
            // while the delivery worker is full, so the frames in flight stay few.
            video.getDeliveryWorker().addTask(playbackKey, [number, done, pending, delivered] {
                try {
                    auto image = std::make_shared<Media::ImageBufferCapture>();
                    image->keep(pending->finish());
                    done(number, std::move(image));
                } catch (const std::exception& error) {
                    System::Log::error("Render::RenderPlaybackWorkers::requestFrame",
                                       "[RenderDeliveryWorkerVideo] exception.\n%s", error.what());
                }
            });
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
    return static_cast<int>(render.getVideoWorker().getFrameWorker().getQueuedCount()) + delivering.load();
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
    // The frames read back meanwhile go nowhere once the frame worker queues no more of them.
    video.getDeliveryWorker().cancelTasks(playbackKey);
    video.getDeliveryWorker().waitIdle();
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

void RenderPlaybackWorkers::setPlaybackFloor(int frame, int beginFrom)
{
    render.getVideoWorker().playbackFloor = frame;
    render.getVideoWorker().playbackBeginFloor = beginFrom;
}

} // namespace Render
