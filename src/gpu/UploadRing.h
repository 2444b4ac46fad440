#pragma once

#include "gpu/VulkanHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gpu {

class Device;

struct UploadSlice {
    VkBuffer buffer;
    VkDeviceSize offset;
    uint8_t* data;
};

// Host-visible memory for the bytes a command buffer reads (constants, vertices, texture uploads),
// handed out linearly. Chunks are owned by the submission that used them and come back when its
// fence has signalled. Used by the context only.
class UploadRing {
public:
    explicit UploadRing(Device& device);
    ~UploadRing();

    UploadSlice allocate(VkDeviceSize size, VkDeviceSize alignment);
    // Chunks used since the last call; the caller returns them with recycle once the GPU is done.
    std::vector<size_t> takeUsedChunks();
    void recycle(const std::vector<size_t>& chunkIndexes);
    VkDeviceSize bytesSinceTake() const { return usedBytes; }
    // Chunks made since the ring started (kept ones serve later uploads without a new one).
    uint64_t chunksCreated() const { return created; }

private:
    struct Chunk {
        BufferHandle buffer;
        MemoryHandle memory;
        uint8_t* data = nullptr;
        VkDeviceSize size = 0;
        VkDeviceSize used = 0;
    };
    size_t newChunk(VkDeviceSize size);
    // The index of a kept chunk fit for the size, taken from the free list; SIZE_MAX when none.
    size_t takeFreeChunk(VkDeviceSize size);

    Device& device;
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<size_t> freeChunks;
    std::vector<size_t> usedChunks;
    size_t current = SIZE_MAX;
    VkDeviceSize usedBytes = 0;
    uint64_t created = 0;
};

} // namespace Gpu
