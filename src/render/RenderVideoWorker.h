#pragma once

#include "anchor/AnchorItem.h"
#include "media/RenderBuffer.h"
#include "render/RenderWorkerBase.h"
#include "render/context/RenderContext.h"
#include "render/context/SceneRenders.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace Edit {
class EditService;
class ReadSection;
} // namespace Edit
namespace Effect {
struct AnchorPass;
}
namespace Media {
class ImageBuffer;
class PendingImageRead;
class ResourceBuffer;
} // namespace Media

namespace Render {

class DisplaySettings;

// What a frame request is: its value is also the task's key on the frame worker.
enum class RenderTaskType : int32_t {
    // A new preview request replaces the queued ones.
    Preview = 1,
    // Skipped below the playback floor; the player removes them when it stops.
    Playback = 2,
    // Clipboard copies and file output: never removed.
    OneShot = 3,
};

// Composes scene frames: frame tasks walk the scene under the shared edit lock on the frame
// worker, the objects are drawn on the object worker, and the finished frame goes to the caller.
// The GPU context's lock is taken by each GPU task on the object worker and by the frame task's
// flush, and is never held while waiting for a worker, an event or the edit lock.
// A frame task gives way to an edit that waits for the lock: its walk stops at the next object,
// and the frame is drawn again after the edit (a preview only until a newer one is asked for; a
// playback frame is dropped, as it is when the playback floor passes it).
class RenderVideoWorker : public RenderWorkerBase, public FrameWorker {
public:
    struct Options {
        // Pixels the resource cache of one render keeps.
        int temporaryImageCacheSize = 33177600;
        // Premultiplied.
        std::array<float, 4> clippingMaskColor{0.0f, 0.0f, 0.0f, 0.0f};
        // The preview's display switches; none hides the clipping area.
        const DisplaySettings* display = nullptr;
        // Style colours "Anchor" and "CenterGroup" of the preview's anchors.
        std::array<float, 4> anchorColor{1.0f, 1.0f, 1.0f, 1.0f};
        std::array<float, 4> centerGroupColor{1.0f, 1.0f, 1.0f, 1.0f};
        // "AnchorIn" and "AnchorOut": the two groups of a script's guide lines.
        std::array<float, 4> anchorInColor{0.25f, 0.625f, 1.0f, 1.0f};
        std::array<float, 4> anchorOutColor{1.0f, 0.5f, 0.25f, 1.0f};
    };
    // Adds what the windows know to a preview's anchor pass (the object the setting window shows,
    // its section, centre anchors); called on the requesting thread.
    using AnchorPassSnapshot = std::function<void(Effect::AnchorPass& pass)>;
    using Completion = std::function<void(int frame, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors)>;
    using ImageCompletion = std::function<void(const std::shared_ptr<Media::ImageBuffer>& image)>;
    // A frame's image; empty when its read-back failed. Dropped uncalled when the frame failed.
    using ImageDelivery = std::function<void(int frame, const std::shared_ptr<Media::ImageBuffer>& image)>;

    // A nested scene render's picture.
    using RenderingBuffer = SceneFrameBuffer;

    // The object worker's bound: a walk waits while this many object tasks are queued.
    static constexpr int objectQueueBound = 8;
    // Read-backs queued behind the one being finished; the frame worker waits for room.
    static constexpr int readsInFlight = 2;
    static constexpr int allLayers = 0x7fffffff;

    RenderVideoWorker(Edit::EditService& edit, const Options& options);
    ~RenderVideoWorker() override;

    // Queues the frame of the current scene; returns at once. A preview's anchor pass takes the
    // focus object, the display settings and the snapshot's state now, on the requesting thread.
    void requestRenderingFrame(RenderTaskType type, int frame, Completion completion);
    // A one-shot frame read back as an image of the format (a DXGI number; straightAlpha as for
    // Media::RenderBuffer::createImageBuffer). The frame worker only submits the read-back and
    // walks the next frame while the delivery worker waits for the GPU and copies the rows out;
    // images go to the delivery in request order, on the delivery worker.
    void requestFrameImage(int frame, int format, bool straightAlpha, ImageDelivery delivery);
    // Installed by the windows that own the state; none leaves those fields empty. UI thread.
    void setAnchorPassSnapshot(AnchorPassSnapshot snapshot) { anchorSnapshot_ = std::move(snapshot); }
    // Walks the scene on the calling thread; the image goes to the completion on the object
    // worker once the frame is drawn.
    void renderSceneFrame(Edit::Scene& scene, int frame, ImageCompletion completion);
    std::shared_ptr<RenderingBuffer> renderNestedSceneFrame(Edit::Scene& scene, int frame, int frameExtension,
                                                            int lastLayer) override;
    // Stops both workers: queued tasks are dropped.
    void stop();
    // Asked by the walks between objects: whether the frame task walking on the calling thread
    // stops to let a waiting edit in. Other walks never stop.
    bool givesWay();

    Worker::WorkerThread& getObjectWorker() { return objectWorker_; }
    Worker::WorkerThread& getDeliveryWorker() { return deliveryWorker_; }
    // Runs the work on the object worker under the GPU lock; a failure is logged and drops the frame.
    void queueObjectTask(std::function<void(RenderVideoWorker&)> work);
    int getTemporaryImageCacheSize() const { return options_.temporaryImageCacheSize; }
    const std::array<float, 4>& getClippingMaskColor() const { return options_.clippingMaskColor; }
    bool showsClippingArea() const;

    // Frames of playback requests below it are skipped, and a walk of one stops.
    std::atomic<int> playbackFloor{0};
    // Frames of playback requests below it are not begun: they could not be ready in their time.
    std::atomic<int> playbackBeginFloor{0};
    // Filled by preview renders.
    Anchor::AnchorList anchors;
    // The final image of the last object drawn, for the effect that reuses it; object worker only.
    std::unique_ptr<Media::ResourceBuffer> previousImage;

private:
    // The frame task walking on the frame worker; frame worker only.
    struct FrameWalk {
        Edit::ReadSection* read = nullptr;
        RenderTaskType type{};
        int frame = 0;
        // The preview request a walk drawn again stops for when a newer one comes; 0 for none.
        uint32_t request = 0;
        bool gaveWay = false;
    };

    void renderFrame(RenderTaskType type, int frame, uint32_t request, const Completion& completion,
                     const std::shared_ptr<Effect::AnchorPass>& pass);
    // One walk of the frame into the buffer; false when it gave way.
    bool drawFrame(RenderTaskType type, int frame, Edit::ReadSection& read, Media::RenderBuffer& buffer,
                   Effect::AnchorPass* pass, uint32_t request);
    std::shared_ptr<Effect::AnchorPass> takeAnchorPass();

    Edit::EditService& edit_;
    Options options_;
    AnchorPassSnapshot anchorSnapshot_;
    // Set by an object task that failed; the frame task then delivers nothing.
    std::atomic<bool> objectFailed_{false};
    // Counts preview requests: a preview that gave way is drawn again only while it is the newest.
    std::atomic<uint32_t> previewRequests_{0};
    FrameWalk walk_;
    // The last frame whose read-back was queued; frame worker only.
    std::shared_ptr<Media::PendingImageRead> lastRead_;
    Worker::WorkerThread objectWorker_{"RenderObjectWorkerVideo"};
    Worker::WorkerThread deliveryWorker_{"RenderDeliveryWorkerVideo"};
};

} // namespace Render
