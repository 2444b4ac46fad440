#pragma once

#include "cache/CacheKey.h"
#include "cache/CacheSizeSetting.h"
#include "event/EventInstance.h"
#include "system/PreLoadCache.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Media {
class ImageBuffer;
}
namespace Plugin {
class InputService;
}

namespace Cache {

// Decoded pictures: image files (index 0), frames of movie files and their tracks, and frames of
// scenes used as sources, which are rendered on demand. Owns the "ImageCacheSize" setting and a
// scene-changed listener that drops the frames of a changed scene. Loads and gets come from any
// thread; the setting and the listener belong to the UI thread.
class ImageCache : private Event::EventInstance {
public:
    using Preload = System::PreLoadCache<ImageCacheKey, Media::ImageBuffer>;
    using Completion = std::function<void(std::shared_ptr<Media::ImageBuffer>)>;
    // Renders the scene's frame on the calling thread and hands the picture to the completion,
    // possibly on another thread; a completion that is dropped uncalled counts as a failed render.
    using SceneFrameRenderer = std::function<void(const SceneSource& scene, int frame, Completion completion)>;

    static constexpr int32_t loadBound = 16;
    static constexpr int defaultMegabytes = 768;
    static constexpr int streamingMegabytes = 32;
    // What playback keeps at least: its look-ahead of 1080p frames.
    static constexpr int playbackMegabytes = 128;

    ImageCache(Plugin::InputService& input, Event::EventService& events);

    // Installed by the render service; without it scene frames are never produced.
    void setSceneFrameRenderer(SceneFrameRenderer renderer);

    std::shared_ptr<Media::ImageBuffer> getImage(const std::wstring& fileName);
    void requestImage(const std::wstring& fileName);
    // A file frame is loaded and waited for; a scene frame is only returned when it was rendered
    // or is being rendered (requestMovieFrame renders it).
    std::shared_ptr<Media::ImageBuffer> getMovieFrame(const std::wstring& name, int track, double seconds);
    void requestMovieFrame(const std::wstring& name, int track, double seconds);
    void loadFrame(const ImageCacheKey& key);

    // Also updates the setting; evicts at once.
    void setCacheSize(int megabytes);
    int getCacheSize() const { return setting_.megabytes; }
    // An export or a one-shot render reads each movie frame once: while any holds one of these
    // the cache keeps a few frames' worth instead of its whole budget, so that memory stays flat
    // in the render's length, and a movie frame got is followed by a read of the next one. Held
    // from any thread; they may overlap (an export's one-shot frames, a clipboard copy).
    class StreamingHold {
    public:
        explicit StreamingHold(ImageCache& cache);
        ~StreamingHold();
        StreamingHold(const StreamingHold&) = delete;
        StreamingHold& operator=(const StreamingHold&) = delete;

    private:
        ImageCache& cache_;
    };
    bool isStreaming() const { return streaming_; }
    // Playback reads forward as an export does, but what the cache holds stays for the frames
    // looked at afterwards: while any holds one of these the cache takes no more memory than it
    // held when the first began (at least `floorBytes`), so that new frames take the memory of
    // those they evict. Fresh memory costs a page fault a page on the reader's thread at every
    // frame, which in a first playback took the cores the render needed (late frames until the
    // budget was full). Held from any thread; they may overlap.
    class GrowthHold {
    public:
        GrowthHold(ImageCache& cache, int64_t floorBytes);
        ~GrowthHold();
        GrowthHold(const GrowthHold&) = delete;
        GrowthHold& operator=(const GrowthHold&) = delete;

    private:
        ImageCache& cache_;
    };
    void clear() { cache_.clear(); }

    Preload& preload() { return cache_; }

private:
    Preload::Loader loader(const ImageCacheKey& key);
    void changeStreamingHolds(int change);
    void changeGrowthHolds(int change, int64_t floorBytes);
    // Under limitMutex_.
    void applyLimit();

    Plugin::InputService& input_;
    CacheSizeSetting setting_{"ImageCacheSize", defaultMegabytes};
    Preload cache_;
    // Orders the limit changes of the setting and of the holds.
    std::mutex limitMutex_;
    int streamingHolds_ = 0;
    std::atomic<bool> streaming_{false};
    int growthHolds_ = 0;
    // The bound while growth is held: what the cache held when the first hold began, or its floor.
    int64_t heldBytes_ = 0;
    std::mutex rendererMutex_;
    SceneFrameRenderer renderer_;
};

// Frame number of a scene source at a time: rate x seconds / scale, halves away from zero.
int sceneFrameAt(const SceneSource& scene, double seconds);

} // namespace Cache
