#include "render/RenderVideoWorker.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/AnchorEffectBase.h"
#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PendingImageRead.h"
#include "render/context/DisplaySettings.h"
#include "render/context/ResourceCache.h"
#include "system/Log.h"
#include "system/ScopeExit.h"
#include "system/Singleton.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace Render {

namespace {

constexpr const char* timingPlace = "Render::RenderVideoWorker::requestRenderingFrame";

double elapsedMilliseconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER now{};
    if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0 || !::QueryPerformanceCounter(&now)) {
        System::Log::error("System::PerformanceCounter::time", "[PerformanceCounter] not started or stoped");
        return 0.0;
    }
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A one-shot render (an export's frame, a copy, a script's frame) reads each movie frame once, as
// an export does: the image cache streams them instead of keeping them up to its budget.
std::shared_ptr<Cache::ImageCache::StreamingHold> holdOneShotStreaming()
{
    if (auto* caches = System::Singleton<Cache::CacheService>::find()) {
        return std::make_shared<Cache::ImageCache::StreamingHold>(caches->getImageCache());
    }
    return nullptr;
}

} // namespace

RenderVideoWorker::RenderVideoWorker(Edit::EditService& edit, const Options& options)
    : RenderWorkerBase("RenderVideoWorker"), edit_(edit), options_(options)
{
    objectWorker_.setMax(objectQueueBound);
    deliveryWorker_.setMax(readsInFlight);
}

RenderVideoWorker::~RenderVideoWorker()
{
    stop();
}

void RenderVideoWorker::stop()
{
    stopFrameWorker();
    objectWorker_.stop();
    deliveryWorker_.stop();
    lastRead_.reset();
}

bool RenderVideoWorker::showsClippingArea() const
{
    return options_.display != nullptr && options_.display->visibleClippingObject != 0;
}

void RenderVideoWorker::queueObjectTask(std::function<void(RenderVideoWorker&)> work)
{
    objectWorker_.addTask(0, [this, work = std::move(work)] {
        runObjectTask("Render::RenderVideoWorker::queueObjectTask", "RenderObjectWorkerVideo", objectFailed_, [&] {
            const Gpu::ContextLock lock(*System::Singleton<Media::Direct3DService>::get().context);
            work(*this);
        });
    });
}

void RenderVideoWorker::requestRenderingFrame(RenderTaskType type, int frame, Completion completion)
{
    std::shared_ptr<Effect::AnchorPass> pass = type == RenderTaskType::Preview ? takeAnchorPass() : nullptr;
    const uint32_t request = type == RenderTaskType::Preview ? ++previewRequests_ : 0;
    // Held until the task has run or was dropped.
    std::shared_ptr<Cache::ImageCache::StreamingHold> streaming =
        type == RenderTaskType::OneShot ? holdOneShotStreaming() : nullptr;
    queueFrameTask(type, "Render::RenderVideoWorker::requestRenderingFrame",
                   [this, type, frame, request, completion = std::move(completion), pass = std::move(pass),
                    streaming = std::move(streaming)] { renderFrame(type, frame, request, completion, pass); });
}

void RenderVideoWorker::requestFrameImage(int frame, int format, bool straightAlpha, ImageDelivery delivery)
{
    auto completion = [this, format, straightAlpha,
                       delivery = std::move(delivery)](int done, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
        std::shared_ptr<Media::PendingImageRead> read;
        {
            const Gpu::ContextLock lock(*System::Singleton<Media::Direct3DService>::get().context);
            // The frame's buffer goes once this returns: the read may keep its texture.
            read = std::make_shared<Media::PendingImageRead>(buffer, format, straightAlpha,
                                                             Media::PendingImageRead::Frame::GivenUp);
        }
        // Waits while the delivery worker is full: the frames in flight stay few.
        deliveryWorker_.addTask(0, [read, done, delivery] {
            try {
                delivery(done, read->finish(Media::PendingImageRead::Rows::InPlace));
            } catch (const std::exception& error) {
                System::Log::error("Render::RenderVideoWorker::requestFrameImage",
                                   "[RenderDeliveryWorkerVideo] exception.\n%s", error.what());
            }
        });
        // The next walk starts once the frame before this one is read and its texture is back:
        // the GPU draws this frame meanwhile, and the frames in flight, each holding its
        // textures until it is read, stay two.
        if (const std::shared_ptr<Media::PendingImageRead> previous = std::exchange(lastRead_, read)) {
            previous->waitForFrame();
            // The context learns what completed, so that the walk takes textures the GPU is done
            // with rather than ones that need an image of their own to be written.
            Gpu::Context& gpu = *System::Singleton<Media::Direct3DService>::get().context;
            const Gpu::ContextLock lock(gpu);
            gpu.flush();
        }
    };
    requestRenderingFrame(RenderTaskType::OneShot, frame, std::move(completion));
}

bool RenderVideoWorker::givesWay()
{
    if (walk_.read == nullptr || !getFrameWorker().isWorkerThread()) {
        return false;
    }
    if (!walk_.gaveWay) {
        walk_.gaveWay = walk_.read->editWaiting() ||
                        (walk_.type == RenderTaskType::Playback && walk_.frame < playbackFloor.load()) ||
                        (walk_.request != 0 && walk_.request != previewRequests_.load());
    }
    return walk_.gaveWay;
}

std::shared_ptr<Effect::AnchorPass> RenderVideoWorker::takeAnchorPass()
{
    auto pass = std::make_shared<Effect::AnchorPass>();
    if (const std::shared_ptr<Edit::Scene>& scene = edit_.getCurrentScene()) {
        pass->focusObject = scene->editState.focusObject;
    }
    pass->displayCenterAnchor = edit_.settings.displayObjectCenterAnchor != 0;
    pass->displayMovePoint = edit_.settings.displayObjectMovePoint != 0;
    pass->clippingButtons = true;
    pass->clippingViewShown = showsClippingArea();
    pass->anchorColor = options_.anchorColor;
    pass->centerGroupColor = options_.centerGroupColor;
    pass->anchorInColor = options_.anchorInColor;
    pass->anchorOutColor = options_.anchorOutColor;
    if (anchorSnapshot_) {
        anchorSnapshot_(*pass);
    }
    return pass;
}

void RenderVideoWorker::renderFrame(RenderTaskType type, int frame, uint32_t request, const Completion& completion,
                                    const std::shared_ptr<Effect::AnchorPass>& pass)
{
    if (type == RenderTaskType::Playback && frame < std::max(playbackFloor.load(), playbackBeginFloor.load())) {
        return;
    }
    LARGE_INTEGER start{};
    ::QueryPerformanceCounter(&start);
    Media::RenderBuffer buffer;
    {
        Edit::ReadSection read = edit_.createReadSection();
        // The first walk of a preview is drawn whole even when a newer one is asked for meanwhile,
        // so that a dragged cursor still shows frames; one drawn again stops for a newer one.
        uint32_t restarted = 0;
        while (!drawFrame(type, frame, read, buffer, pass.get(), restarted)) {
            const bool superseded = type == RenderTaskType::Preview && previewRequests_.load() != request;
            if (type == RenderTaskType::Playback || superseded) {
                return;
            }
            read.giveWay();
            restarted = request;
        }
    }
    {
        Gpu::Context& gpu = *System::Singleton<Media::Direct3DService>::get().context;
        const Gpu::ContextLock lock(gpu);
        gpu.flush();
    }
    if (objectFailed_) {
        return;
    }
    if (completion) {
        completion(frame, buffer, anchors);
    }
    System::Log::verbose(timingPlace, "rendered video frame [%d] %1.3lf ms", frame, elapsedMilliseconds(start));
}

bool RenderVideoWorker::drawFrame(RenderTaskType type, int frame, Edit::ReadSection& read, Media::RenderBuffer& buffer,
                                  Effect::AnchorPass* pass, uint32_t request)
{
    // Declared before the wait for the object tasks, which use it.
    ResourceCache cache(options_.temporaryImageCacheSize);
    anchors.clear();
    objectFailed_ = false;
    walk_ = {&read, type, frame, request, false};
    const System::ScopeExit endWalk([this] { walk_ = {}; });
    {
        const ObjectTasksDone done(objectWorker_);
        if (auto* caches = System::Singleton<Cache::CacheService>::find()) {
            caches->getVramCache().startFrame();
        }
        clearActiveScenes();
        if (read.scene) {
            if (pass) {
                pass->list = &anchors;
            }
            RenderSection section(*this, *read.scene, frame, buffer, cache, pass, 0, allLayers, false);
        }
    }
    return !walk_.gaveWay;
}

void RenderVideoWorker::renderSceneFrame(Edit::Scene& scene, int frame, ImageCompletion completion)
{
    auto buffer = std::make_shared<Media::RenderBuffer>();
    auto cache = std::make_shared<ResourceCache>(options_.temporaryImageCacheSize);
    {
        RenderSection section(*this, scene, frame, *buffer, *cache, nullptr, 0, allLayers, false);
    }
    queueObjectTask([buffer, cache, completion = std::move(completion)](RenderVideoWorker&) {
        const std::shared_ptr<Media::ImageBuffer> image = buffer->readImageBuffer();
        if (completion) {
            completion(image);
        }
    });
}

std::shared_ptr<RenderVideoWorker::RenderingBuffer>
RenderVideoWorker::renderNestedSceneFrame(Edit::Scene& scene, int frame, int frameExtension, int lastLayer)
{
    auto buffer = std::make_shared<RenderingBuffer>();
    auto cache = std::make_shared<ResourceCache>(options_.temporaryImageCacheSize);
    {
        RenderSection section(*this, scene, frame, *buffer, *cache, nullptr, frameExtension, lastLayer, true);
    }
    // Keeps both alive until the nested section's tasks have run.
    queueObjectTask([buffer, cache](RenderVideoWorker&) {});
    return buffer;
}

} // namespace Render
