/*
 * Caches decoded pictures keyed by name and frame index in a pre-load cache whose loaders call
 * loadFrame, which reads the frame from an input file and stores it with its pixel byte size.
 * Scene frames take another path: requestMovieFrame reserves the key and hands the reservation to
 * the installed scene renderer, while getMovieFrame only looks them up. The cache's byte limit is
 * recomputed under limitMutex_ from the size setting, the streaming holds and the growth holds. A
 * scene-changed event drops every cached frame of that scene.
 */
#include "cache/ImageCache.h"

#include "media/ImageBuffer.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Cache {

namespace {

int64_t pixelBytes(const Media::ImageBuffer& image)
{
    return int64_t(image.height) * image.pitch;
}

} // namespace

int sceneFrameAt(const SceneSource& scene, double seconds)
{
    // A zero scale would divide by zero, so such a scene always yields frame 0.
    if (scene.videoScale == 0) {
        return 0;
    }
    // Example: rate 30000, scale 1001 at 10 s gives 299.7, rounded to 300.
    const double frame = std::round(double(scene.videoRate) * seconds / scene.videoScale);
    // A time far out of range (or not a number) cannot name a frame of any scene.
    if (!(frame >= 0.0 && frame <= double(std::numeric_limits<int>::max()))) {
        // Negative times clamp to frame 0 and times past int range clamp to int max.
        return frame < 0.0 ? 0 : std::numeric_limits<int>::max();
    }
    return int(frame);
}

ImageCache::ImageCache(Plugin::InputService& input, Event::EventService& events)
    : Event::EventInstance(events), input_(input), cache_(loadBound, setting_.bytes())
{
    // Erases every index of the changed scene's name, not one frame.
    addListener<Event::ListenerType::SceneChanged>([this](int scene) {
        const std::wstring name = MakeSceneFileName(scene);
        cache_.eraseIf([&name](const ImageCacheKey& key) { return key.name == name; });
    });
}

void ImageCache::setSceneFrameRenderer(SceneFrameRenderer renderer)
{
    const std::lock_guard lock(rendererMutex_);
    renderer_ = std::move(renderer);
}

ImageCache::Preload::Loader ImageCache::loader(const ImageCacheKey& key)
{
    // The key is captured by value, so the loader does not depend on the caller's key.
    return [this, key] { loadFrame(key); };
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImage(const std::wstring& fileName)
{
    const ImageCacheKey key{fileName, 0};
    return cache_.get(key, loader(key));
}

void ImageCache::requestImage(const std::wstring& fileName)
{
    const ImageCacheKey key{fileName, 0};
    cache_.request(key, loader(key));
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getMovieFrame(const std::wstring& name, int track, double seconds)
{
    ImageCacheKey key{Plugin::InputService::MakeMultiTrackFileName(name, track), 0};
    // No loader is passed for a scene frame, so this get starts no render.
    if (isSceneFileName(key.name)) {
        const std::optional<SceneSource> scene = getSceneFromFileName(key.name);
        if (!scene) {
            return {};
        }
        key.index = sceneFrameAt(*scene, seconds);
        return cache_.get(key);
    }
    const std::shared_ptr<Plugin::InputFile> file = input_.getInputFile(key.name, Plugin::MediaType::video);
    if (!file) {
        return {};
    }
    key.index = file->timeToFrame(seconds);
    std::shared_ptr<Media::ImageBuffer> image = cache_.get(key, loader(key));
    // An export goes forward: the next frame is read and decoded while this one is drawn.
    if (streaming_ && key.index < file->frameNum - 1) {
        const ImageCacheKey next{key.name, key.index + 1};
        cache_.request(next, loader(next));
    }
    return image;
}

void ImageCache::requestMovieFrame(const std::wstring& name, int track, double seconds)
{
    ImageCacheKey key{Plugin::InputService::MakeMultiTrackFileName(name, track), 0};
    if (isSceneFileName(key.name)) {
        const std::optional<SceneSource> scene = getSceneFromFileName(key.name);
        if (!scene) {
            return;
        }
        key.index = sceneFrameAt(*scene, seconds);
        std::unique_ptr<Preload::Reservation> reservation;
        // Goes on only when reserve returns false and hands back a reservation; otherwise nothing
        // is rendered here.
        if (cache_.reserve(key, reservation) || !reservation) {
            return;
        }
        SceneFrameRenderer renderer;
        {
            const std::lock_guard lock(rendererMutex_);
            // The renderer is copied under the lock and called outside it, so a slow render does
            // not block setSceneFrameRenderer.
            renderer = renderer_;
        }
        if (!renderer) {
            return; // the reservation completes empty as it goes
        }
        // Shared with the completion, which may run on another thread or be dropped
        // uncalled.
        std::shared_ptr<Preload::Reservation> shared = std::move(reservation);
        renderer(*scene, key.index, [shared](std::shared_ptr<Media::ImageBuffer> image) {
            // A failed render still completes the reservation, with no picture and size 0.
            const int64_t size = image ? pixelBytes(*image) : 0;
            shared->complete(std::move(image), size);
        });
        return;
    }
    const std::shared_ptr<Plugin::InputFile> file = input_.getInputFile(key.name, Plugin::MediaType::video);
    if (!file) {
        return;
    }
    key.index = file->timeToFrame(seconds);
    cache_.request(key, loader(key));
}

void ImageCache::loadFrame(const ImageCacheKey& key)
{
    const std::shared_ptr<Plugin::InputFile> file = input_.getInputFile(key.name, Plugin::MediaType::video);
    if (!file) {
        return;
    }
    std::shared_ptr<Media::ImageBuffer> image = file->readVideo(key.index);
    // A failed read stores nothing.
    if (image) {
        const int64_t size = pixelBytes(*image);
        cache_.store(key, std::move(image), size);
    }
}

void ImageCache::setCacheSize(int megabytes)
{
    // Taken so the new setting and the hold counts are read together by applyLimit.
    const std::lock_guard lock(limitMutex_);
    setting_.megabytes = megabytes;
    applyLimit();
}

ImageCache::StreamingHold::StreamingHold(ImageCache& cache) : cache_(cache)
{
    cache_.changeStreamingHolds(1);
}

ImageCache::StreamingHold::~StreamingHold()
{
    cache_.changeStreamingHolds(-1);
}

void ImageCache::changeStreamingHolds(int change)
{
    const std::lock_guard lock(limitMutex_);
    streamingHolds_ += change;
    const bool streaming = streamingHolds_ > 0;
    // Only the change between no hold and some hold alters the limit; nested holds leave it alone.
    if (streaming != streaming_) {
        streaming_ = streaming;
        applyLimit();
    }
}

ImageCache::GrowthHold::GrowthHold(ImageCache& cache, int64_t floorBytes) : cache_(cache)
{
    cache_.changeGrowthHolds(1, floorBytes);
}

ImageCache::GrowthHold::~GrowthHold()
{
    cache_.changeGrowthHolds(-1, 0);
}

void ImageCache::changeGrowthHolds(int change, int64_t floorBytes)
{
    const std::lock_guard lock(limitMutex_);
    // Computed before the count changes: the first hold snapshots the current total or its floor,
    // whichever is larger (300 MB held with a 128 MB floor keeps 300 MB; 50 MB held keeps 128 MB);
    // an overlapping hold can only raise it, and a release leaves it.
    heldBytes_ = std::max(growthHolds_ > 0 ? heldBytes_ : cache_.getTotal(), floorBytes);
    growthHolds_ += change;
    applyLimit();
}

void ImageCache::applyLimit()
{
    // Streaming wins over growth holds: during an export the limit is the smaller of the setting
    // and the streaming budget, whatever growth holds exist.
    int64_t bytes = CacheSizeSetting::toBytes(setting_.megabytes);
    if (streaming_) {
        bytes = std::min(bytes, CacheSizeSetting::toBytes(streamingMegabytes));
    } else if (growthHolds_ > 0) {
        bytes = std::min(bytes, heldBytes_);
    }
    cache_.setLimit(bytes);
}

} // namespace Cache
