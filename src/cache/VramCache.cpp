#include "cache/VramCache.h"

#include "cache/ImageCache.h"
#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"

namespace Cache {

namespace {

constexpr int defaultYuvSetting[2] = {0, 0};

// 8 bytes per pixel of the working texture format.
int64_t textureBytes(uint32_t width, uint32_t height)
{
    return int64_t(width) * int64_t(height) * 8;
}

} // namespace

std::unique_ptr<Media::ResourceBuffer> makeResourceBuffer(const std::shared_ptr<Media::ImageBuffer>& image,
                                                          const int yuvSetting[2])
{
    if (!image) {
        return {};
    }
    return std::make_unique<Media::ResourceBuffer>(*image, yuvSetting);
}

VramCache::VramCache(ImageCache& images)
    : images_(images), cache_(loadBound, setting_.bytes()), budget_(setting_.bytes())
{
}

void VramCache::countTexture(uint32_t width, uint32_t height)
{
    frameBytes_.fetch_add(textureBytes(width, height), std::memory_order_relaxed);
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getCached(const std::wstring& fileName)
{
    const ImageCacheKey key{fileName, 0};
    // An object task holds the GPU lock, and a pending load needs it to convert on the worker.
    std::shared_ptr<Media::ResourceBuffer> texture;
    Gpu::ContextLock::releasedDuring([&] { texture = cache_.get(key, [this, key] { loadResource(key); }); });
    return texture;
}

std::unique_ptr<Media::ResourceBuffer> VramCache::copyResource(const std::wstring& fileName)
{
    if (isOn() && previousFrameBytes_.load(std::memory_order_relaxed) < budget_.load(std::memory_order_relaxed)) {
        const std::shared_ptr<Media::ResourceBuffer> texture = getCached(fileName);
        if (!texture) {
            return {};
        }
        countTexture(texture->width, texture->height);
        return Media::ResourceBuffer::share(texture);
    }
    // The last frame used the whole budget: copying around the cache avoids evicting and
    // uploading again in a loop.
    const std::shared_ptr<Media::ImageBuffer> image = images_.getImage(fileName);
    if (!image) {
        return {};
    }
    countTexture(image->width, image->height);
    return makeResourceBuffer(image, defaultYuvSetting);
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getResource(const std::wstring& fileName)
{
    if (isOn()) {
        std::shared_ptr<Media::ResourceBuffer> texture = getCached(fileName);
        if (texture) {
            countTexture(texture->width, texture->height);
        }
        return texture;
    }
    const std::shared_ptr<Media::ImageBuffer> image = images_.getImage(fileName);
    if (!image) {
        return {};
    }
    countTexture(image->width, image->height);
    return makeResourceBuffer(image, defaultYuvSetting);
}

void VramCache::requestResource(const std::wstring& fileName)
{
    if (!isOn() || !cache_.isCachedOrPending(ImageCacheKey{fileName, 0})) {
        images_.requestImage(fileName);
    }
}

void VramCache::loadResource(const ImageCacheKey& key)
{
    const std::shared_ptr<Media::ImageBuffer> image = images_.getImage(key.name);
    if (!image) {
        return;
    }
    std::shared_ptr<Media::ResourceBuffer> texture;
    {
        // This worker is no render thread: it takes the GPU context for the conversion only,
        // never across the wait for the picture above.
        const auto lock = System::Singleton<Media::Direct3DService>::get().context->lock();
        texture = makeResourceBuffer(image, defaultYuvSetting);
    }
    cache_.store(key, std::move(texture), textureBytes(image->width, image->height));
}

void VramCache::startFrame()
{
    previousFrameBytes_.store(frameBytes_.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
}

void VramCache::setCacheSize(int megabytes)
{
    setting_.megabytes = megabytes;
    budget_.store(CacheSizeSetting::toBytes(megabytes), std::memory_order_relaxed);
    cache_.setLimit(CacheSizeSetting::toBytes(megabytes));
}

} // namespace Cache
