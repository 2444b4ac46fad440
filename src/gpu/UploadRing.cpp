#include "gpu/UploadRing.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"

#include <algorithm>

namespace Gpu {

namespace {

constexpr VkDeviceSize chunkSize = 4 << 20;

} // namespace

UploadRing::UploadRing(Device& device) : device(device) {}

UploadRing::~UploadRing() = default;

size_t UploadRing::newChunk(VkDeviceSize size)
{
    constexpr const char* place = "Gpu::UploadRing::allocate";
    const VulkanApi& vk = device.api();
    auto chunk = std::make_unique<Chunk>();
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage =
        VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    checkVk(vk.vkCreateBuffer(device.handle(), &info, nullptr, &buffer), "vkCreateBuffer", place);
    chunk->buffer = BufferHandle(&vk, device.handle(), buffer);
    VkMemoryRequirements requirements;
    vk.vkGetBufferMemoryRequirements(device.handle(), buffer, &requirements);
    chunk->memory =
        device.allocate(requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    checkVk(vk.vkBindBufferMemory(device.handle(), buffer, chunk->memory.get(), 0), "vkBindBufferMemory", place);
    void* data = nullptr;
    checkVk(vk.vkMapMemory(device.handle(), chunk->memory.get(), 0, VK_WHOLE_SIZE, 0, &data), "vkMapMemory", place);
    chunk->data = static_cast<uint8_t*>(data);
    chunk->size = size;
    chunks.push_back(std::move(chunk));
    return chunks.size() - 1;
}

UploadSlice UploadRing::allocate(VkDeviceSize size, VkDeviceSize alignment)
{
    if (current != SIZE_MAX) {
        Chunk& chunk = *chunks[current];
        const VkDeviceSize offset = (chunk.used + alignment - 1) / alignment * alignment;
        if (offset + size <= chunk.size) {
            chunk.used = offset + size;
            usedBytes += size;
            return {chunk.buffer.get(), offset, chunk.data + offset};
        }
    }
    // Large uploads (whole textures) get a chunk of their own size.
    size_t index = SIZE_MAX;
    if (size <= chunkSize && !freeChunks.empty()) {
        index = freeChunks.back();
        freeChunks.pop_back();
    } else {
        index = newChunk(std::max(size, chunkSize));
    }
    chunks[index]->used = size;
    usedChunks.push_back(index);
    current = index;
    usedBytes += size;
    return {chunks[index]->buffer.get(), 0, chunks[index]->data};
}

std::vector<size_t> UploadRing::takeUsedChunks()
{
    current = SIZE_MAX;
    usedBytes = 0;
    return std::exchange(usedChunks, {});
}

void UploadRing::recycle(const std::vector<size_t>& chunkIndexes)
{
    for (size_t index : chunkIndexes) {
        if (chunks[index]->size > chunkSize) {
            // Oversized chunks are not kept: a frame's texture upload should not pin its memory.
            chunks[index].reset();
            continue;
        }
        chunks[index]->used = 0;
        freeChunks.push_back(index);
    }
}

} // namespace Gpu
