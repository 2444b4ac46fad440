/*
 * Keeps released textures and staging copies in two deques, oldest at the front, under one mutex,
 * with one byte total checked against a limit. The deleters of PooledTexture and PooledStaging
 * send each item back through release, which resets a texture's contents and appends the item with
 * a rising order number. shrinkLocked then evicts the lowest order from either list until the
 * total fits. Acquiring searches newest first and hands a match out with a deleter pointing back
 * here, or builds a new item outside the lock.
 */
#include "gpu/TexturePool.h"

#include "gpu/Device.h"

#include <algorithm>

namespace Gpu {

namespace {

uint64_t sizeOf(uint32_t width, uint32_t height, Format format)
{
    // Widened to 64 bits before multiplying: 3840 × 2160 at 8 stored bytes per pixel is 66,355,200
    // bytes, and larger sizes would overflow 32 bits.
    return uint64_t(width) * height * formatInfo(format).storedBytesPerPixel;
}

// A texture counts the images it keeps aside for writes in place too.
uint64_t keptSize(const Texture& texture)
{
    // A texture holding two spare images counts three times its single-image size.
    return sizeOf(texture.width(), texture.height(), texture.format()) * texture.imageCount();
}

uint64_t keptSize(const StagingTexture& staging)
{
    return sizeOf(staging.width(), staging.height(), staging.format());
}

bool sameDesc(const TextureDesc& a, const TextureDesc& b)
{
    return a.width == b.width && a.height == b.height && a.format == b.format && a.bind == b.bind;
}

// Takes the most recently kept item that matches, or none.
template <typename List, typename Match> auto takeMatching(List& list, uint64_t& bytes, Match match)
{
    // Walks in reverse so the entry kept most recently wins; std::next(entry).base() is the
    // forward iterator to that same entry, which erase needs.
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        if (match(*entry->item)) {
            auto item = std::move(entry->item);
            bytes -= entry->bytes;
            list.erase(std::next(entry).base());
            return item;
        }
    }
    // No match yields an empty pointer of the list's item type.
    return decltype(list.front().item){};
}

} // namespace

void TextureReturn::operator()(Texture* texture) const
{
    // A default-constructed deleter has no pool and just deletes.
    if (pool != nullptr) {
        pool->release(texture);
    } else {
        delete texture;
    }
}

void StagingReturn::operator()(StagingTexture* staging) const
{
    if (pool != nullptr) {
        pool->release(staging);
    } else {
        delete staging;
    }
}

TexturePool::TexturePool(Device& device, uint64_t keptBytes) : device(device), limit(keptBytes) {}

TexturePool::~TexturePool()
{
    trim();
}

PooledTexture TexturePool::acquire(const TextureDesc& desc)
{
    {
        const std::lock_guard lock(mutex);
        // One the GPU is done with first: written on the CPU, one still in use would need an
        // image of its own.
        const uint64_t completed = device.completedSerial();
        auto kept = takeMatching(
            textures, bytes, [&](const Texture& t) { return sameDesc(t.desc(), desc) && t.lastUse() <= completed; });
        if (!kept) {
            kept = takeMatching(textures, bytes, [&](const Texture& t) { return sameDesc(t.desc(), desc); });
        }
        if (kept) {
            return PooledTexture(kept.release(), TextureReturn{this});
        }
    }
    // Built after the lock is let go, so a slow creation does not hold up other threads.
    return create(desc, nullptr, 0);
}

PooledTexture TexturePool::create(const TextureDesc& desc, const void* initialData, uint32_t rowPitch)
{
    return PooledTexture(new Texture(device, desc, initialData, rowPitch), TextureReturn{this});
}

PooledStaging TexturePool::acquireStaging(uint32_t width, uint32_t height, Format format)
{
    {
        const std::lock_guard lock(mutex);
        auto kept = takeMatching(stagings, bytes, [&](const StagingTexture& s) {
            return s.width() == width && s.height() == height && s.format() == format;
        });
        if (kept) {
            return PooledStaging(kept.release(), StagingReturn{this});
        }
    }
    return PooledStaging(new StagingTexture(device, width, height, format), StagingReturn{this});
}

template <typename Item> void TexturePool::keep(std::deque<Kept<Item>>& list, std::unique_ptr<Item> owned)
{
    const uint64_t size = keptSize(*owned);
    const std::lock_guard lock(mutex);
    // One too large for the pool is destroyed after the lock is let go.
    if (size <= limit) {
        // releases rises with each keep across both lists, so shrinkLocked can compare ages
        // between them.
        list.push_back({std::move(owned), size, ++releases});
        bytes += size;
        shrinkLocked();
    }
}

void TexturePool::release(Texture* texture)
{
    if (texture != nullptr) {
        // The next user gets it cleared, as a new texture would be.
        texture->resetContents();
        keep(textures, std::unique_ptr<Texture>(texture));
    }
}

void TexturePool::release(StagingTexture* staging)
{
    if (staging != nullptr) {
        keep(stagings, std::unique_ptr<StagingTexture>(staging));
    }
}

void TexturePool::shrinkLocked()
{
    // Runs under the caller's lock. Since keep never stores an item larger than limit, removing
    // every older item leaves bytes at most limit, so the item just kept always survives.
    while (bytes > limit && !(textures.empty() && stagings.empty())) {
        // The longest kept of either kind goes first.
        if (!stagings.empty() && (textures.empty() || stagings.front().order < textures.front().order)) {
            bytes -= stagings.front().bytes;
            stagings.pop_front();
        } else {
            bytes -= textures.front().bytes;
            textures.pop_front();
        }
    }
}

void TexturePool::trim()
{
    const std::lock_guard lock(mutex);
    // Clearing the deques destroys every kept item while the lock is held; items still handed out
    // are not touched.
    textures.clear();
    stagings.clear();
    bytes = 0;
}

uint64_t TexturePool::keptBytes() const
{
    const std::lock_guard lock(mutex);
    return bytes;
}

} // namespace Gpu
