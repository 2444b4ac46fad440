#pragma once

#include "cache/CacheKey.h"
#include "cache/CacheSizeSetting.h"
#include "system/PreLoadCache.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Media {
class ImageBuffer;
class ResourceBuffer;
} // namespace Media

namespace Cache {

class ImageCache;

// GPU textures of image files, made from the image cache's pictures so that an image drawn on
// every frame is uploaded once. Off while "VramCacheSize" is 0 or below. A per-frame texture
// budget steers copies around the cache when one frame needs more than it holds. The cache never
// loads in the background itself: a request pre-loads the picture, the first get makes the
// texture. Any render thread; the setting belongs to the UI thread.
class VramCache {
public:
    using Preload = System::PreLoadCache<ImageCacheKey, Media::ResourceBuffer>;

    static constexpr int32_t loadBound = 16;
    static constexpr int defaultMegabytes = 384;

    explicit VramCache(ImageCache& images);

    // A texture the caller owns and may draw into; empty when the image cannot be read. A cached
    // picture comes shared: it is copied only when the caller writes into it.
    std::unique_ptr<Media::ResourceBuffer> copyResource(const std::wstring& fileName);
    // A shared texture, read only.
    std::shared_ptr<Media::ResourceBuffer> getResource(const std::wstring& fileName);
    void requestResource(const std::wstring& fileName);
    void loadResource(const ImageCacheKey& key);

    // Called before every video frame render: the running count becomes the last frame's.
    void startFrame();
    int64_t getFrameTextureBytes() const { return frameBytes_.load(std::memory_order_relaxed); }

    // Also updates the setting; evicts at once. 0 or below switches the cache off.
    void setCacheSize(int megabytes);
    int getCacheSize() const { return setting_.megabytes; }
    void clear() { cache_.clear(); }

    Preload& preload() { return cache_; }

private:
    bool isOn() const { return budget_.load(std::memory_order_relaxed) > 0; }
    std::shared_ptr<Media::ResourceBuffer> getCached(const std::wstring& fileName);
    void countTexture(uint32_t width, uint32_t height);

    ImageCache& images_;
    CacheSizeSetting setting_{"VramCacheSize", defaultMegabytes};
    Preload cache_;
    // Updated by several render threads without the cache lock; they only steer a heuristic.
    std::atomic<int64_t> frameBytes_{0};
    std::atomic<int64_t> previousFrameBytes_{0};
    std::atomic<int64_t> budget_;
};

// A new texture of the picture with the YUV colour setting {colour space (0 automatic), range};
// empty for no picture. Uses the GPU context: call it on a render thread or under the context lock.
std::unique_ptr<Media::ResourceBuffer> makeResourceBuffer(const std::shared_ptr<Media::ImageBuffer>& image,
                                                          const int yuvSetting[2]);

} // namespace Cache
