/*
 * Turns each export frame into a one-shot request to the render service's video worker and blocks
 * on a FrameImage until the delivery callback fills it. requestFrame starts up to framesAhead
 * frames early and keeps them in ahead_; renderFrame takes a matching entry instead of starting
 * another. A DeliveryGuard shared by the callback releases the waiter with null if the callback
 * goes undelivered. Audio is rendered per call by waiting for the audio frame worker; waitIdle
 * drains the workers and drops unclaimed frames.
 */
#include "plugin/output/RenderExportRenderer.h"

#include "media/AudioBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

#include <condition_variable>

namespace Plugin {

// One frame's image on its way: set once by the delivery, or empty when the frame failed and its
// delivery was dropped uncalled.
class RenderExportRenderer::FrameImage {
public:
    FrameImage(DXGI_FORMAT format, bool straightAlpha) : format(format), straightAlpha(straightAlpha) {}

    // The first call wins; later ones, such as the guard's null after a real delivery, are
    // ignored. The notify comes after the lock is released.
    void deliver(std::shared_ptr<Media::ImageBuffer> result)
    {
        {
            const std::lock_guard lock(mutex_);
            if (done_) {
                return;
            }
            done_ = true;
            image_ = std::move(result);
        }
        ready_.notify_all();
    }

    // Blocks until a delivery; null means the frame failed or its callback was dropped.
    std::shared_ptr<Media::ImageBuffer> wait()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return done_; });
        return image_;
    }

    const DXGI_FORMAT format;
    const bool straightAlpha;

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool done_ = false;
    std::shared_ptr<Media::ImageBuffer> image_;
};

namespace {

// Held by the delivery and its copies: when the last goes without delivering (the frame failed,
// the worker stopped), the waiter is released with nothing.
template <typename Target> struct DeliveryGuard {
    explicit DeliveryGuard(std::shared_ptr<Target> target) : target(std::move(target)) {}
    // After a real delivery this null is ignored, because done_ is already set.
    ~DeliveryGuard() { target->deliver(nullptr); }
    DeliveryGuard(const DeliveryGuard&) = delete;
    DeliveryGuard& operator=(const DeliveryGuard&) = delete;

    std::shared_ptr<Target> target;
};

} // namespace

RenderExportRenderer::RenderExportRenderer() = default;

RenderExportRenderer::~RenderExportRenderer() = default;

std::shared_ptr<RenderExportRenderer::FrameImage> RenderExportRenderer::start(int frame, DXGI_FORMAT format,
                                                                              bool straightAlpha)
{
    auto image = std::make_shared<FrameImage>(format, straightAlpha);
    // The guard is owned only by the callback and its copies, so it ends when the worker discards
    // the last copy.
    auto guard = std::make_shared<DeliveryGuard<FrameImage>>(image);
    System::Singleton<Render::RenderService>::get().getVideoWorker().requestFrameImage(
        frame, int(format), straightAlpha,
        [guard](int, const std::shared_ptr<Media::ImageBuffer>& result) { guard->target->deliver(result); });
    return image;
}

std::shared_ptr<Media::ImageBuffer> RenderExportRenderer::renderFrame(int frame, DXGI_FORMAT format, bool straightAlpha)
{
    std::shared_ptr<FrameImage> image;
    {
        const std::lock_guard lock(mutex_);
        // A pre-started entry is removed even when its format or alpha differ. Example:
        // requestFrame(10, A, false) then renderFrame(10, A, true) starts a second render, and the
        // first result is discarded.
        if (const auto found = ahead_.find(frame); found != ahead_.end()) {
            if (found->second->format == format && found->second->straightAlpha == straightAlpha) {
                image = found->second;
            }
            ahead_.erase(found);
        }
    }
    if (!image) {
        image = start(frame, format, straightAlpha);
    }
    // Waiting happens outside mutex_, so requestFrame on other threads is not held up.
    return image->wait();
}

void RenderExportRenderer::requestFrame(int frame, DXGI_FORMAT format, bool straightAlpha)
{
    const std::lock_guard lock(mutex_);
    // The cap counts entries not yet taken; a frame already pending is not restarted, even with
    // another format.
    if (ahead_.size() >= framesAhead || ahead_.contains(frame)) {
        return;
    }
    ahead_.emplace(frame, start(frame, format, straightAlpha));
}

std::shared_ptr<Media::RawAudioBuffer> RenderExportRenderer::renderAudio(int frame, int formatTag)
{
    std::shared_ptr<Media::RawAudioBuffer> result;
    Render::RenderAudioWorker& audio = System::Singleton<Render::RenderService>::get().getAudioWorker();
    // The callback stores its converted buffer in result: two channels with the bit depth and
    // block align of formatTag's export layout. Null is returned if the callback has not run when
    // the frame worker goes idle.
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
    // Video frame, object and delivery workers, then the audio frame and object workers, are
    // drained before the unclaimed entries are cleared.
    System::Singleton<Render::RenderService>::get().getVideoWorker().getFrameWorker().waitIdle();
    System::Singleton<Render::RenderService>::get().getVideoWorker().getObjectWorker().waitIdle();
    System::Singleton<Render::RenderService>::get().getVideoWorker().getDeliveryWorker().waitIdle();
    System::Singleton<Render::RenderService>::get().getAudioWorker().getFrameWorker().waitIdle();
    System::Singleton<Render::RenderService>::get().getAudioWorker().getObjectWorker().waitIdle();
    const std::lock_guard lock(mutex_);
    ahead_.clear();
}

} // namespace Plugin
