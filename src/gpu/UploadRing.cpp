#include "gpu/UploadRing.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"

#include <algorithm>

namespace Gpu {

namespace {

constexpr VkDeviceSize chunkSize = 4 << 20;
// Oversized chunks (whole textures: a movie's frame every frame) kept for the next uploads of their
// size, so that such an upload makes no buffer and no memory per frame.
constexpr VkDeviceSize keptOversizedBytes = 48 << 20;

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
    ++created;
    const auto empty = std::find(chunks.begin(), chunks.end(), nullptr);
    if (empty != chunks.end()) {
        *empty = std::move(chunk);
        return size_t(empty - chunks.begin());
    }
    chunks.push_back(std::move(chunk));
    return chunks.size() - 1;
}

size_t UploadRing::takeFreeChunk(VkDeviceSize size)
{
    // A standard request takes a standard chunk; a large one the smallest kept chunk that holds it,
    // unless that is more than twice its size.
    const VkDeviceSize wanted = std::max(size, chunkSize);
    auto best = freeChunks.end();
    for (auto it = freeChunks.begin(); it != freeChunks.end(); ++it) {
        const VkDeviceSize have = chunks[*it]->size;
        if (have >= wanted && have <= 2 * wanted && (best == freeChunks.end() || have < chunks[*best]->size)) {
            best = it;
        }
    }
    if (best == freeChunks.end()) {
        return SIZE_MAX;
    }
    const size_t index = *best;
    freeChunks.erase(best);
    return index;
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
    size_t index = takeFreeChunk(size);
    if (index == SIZE_MAX) {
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
    VkDeviceSize oversized = 0;
    for (size_t index : freeChunks) {
        if (chunks[index]->size > chunkSize) {
            oversized += chunks[index]->size;
        }
    }
    for (size_t index : chunkIndexes) {
        const VkDeviceSize size = chunks[index]->size;
        if (size > chunkSize) {
            // A few frames' worth of texture uploads is kept; more would pin memory for nothing.
            // The chunks that came back longest ago go first: a size no longer uploaded must not
            // crowd out the one every frame uses.
            for (auto it = freeChunks.begin(); oversized + size > keptOversizedBytes && it != freeChunks.end();) {
                if (chunks[*it]->size > chunkSize) {
                    oversized -= chunks[*it]->size;
                    chunks[*it].reset();
                    it = freeChunks.erase(it);
                } else {
                    ++it;
                }
            }
            if (oversized + size > keptOversizedBytes) {
                chunks[index].reset();
                continue;
            }
            oversized += size;
        }
        chunks[index]->used = 0;
        freeChunks.push_back(index);
    }
}

} // namespace Gpu
