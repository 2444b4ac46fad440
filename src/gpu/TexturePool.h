#pragma once

#include "gpu/StagingTexture.h"
#include "gpu/Texture.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace Gpu {

class Device;
class TexturePool;

// Gives a texture back to its pool instead of destroying it.
struct TextureReturn {
    TexturePool* pool = nullptr;
    void operator()(Texture* texture) const;
};
struct StagingReturn {
    TexturePool* pool = nullptr;
    void operator()(StagingTexture* staging) const;
};
using PooledTexture = std::unique_ptr<Texture, TextureReturn>;
using PooledStaging = std::unique_ptr<StagingTexture, StagingReturn>;

// Textures and read-back copies that went out of use, kept for the next request of the same size,
// format and use so that a render does not make GPU objects every frame. What is kept is bounded
// in bytes; the longest unused goes first. Free-threaded.
class TexturePool {
public:
    static constexpr uint64_t defaultKeptBytes = 192ull << 20;

    explicit TexturePool(Device& device, uint64_t keptBytes = defaultKeptBytes);
    ~TexturePool();
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    // A kept texture of that description, or a new one; either reads as zero at its first use.
    PooledTexture acquire(const TextureDesc& desc);
    // A new texture holding the data (rowPitch 0: tight); it joins the pool once released.
    PooledTexture create(const TextureDesc& desc, const void* initialData, uint32_t rowPitch);
    PooledStaging acquireStaging(uint32_t width, uint32_t height, Format format);

    void release(Texture* texture);
    void release(StagingTexture* staging);
    // Destroys everything kept.
    void trim();
    uint64_t keptBytes() const;

private:
    template <typename Item> struct Kept {
        std::unique_ptr<Item> item;
        uint64_t bytes = 0;
        uint64_t order = 0;
    };
    template <typename Item> void keep(std::deque<Kept<Item>>& list, std::unique_ptr<Item> owned);
    void shrinkLocked();

    Device& device;
    const uint64_t limit;
    mutable std::mutex mutex;
    std::deque<Kept<Texture>> textures;
    std::deque<Kept<StagingTexture>> stagings;
    uint64_t bytes = 0;
    uint64_t releases = 0;
};

} // namespace Gpu
