/*
 * Owns a buffer that GPU copies land in. It is mapped at construction and stays mapped for the
 * object's life, so storedBytes reads it directly. The buffer holds width × height pixels at the
 * stored bytes per pixel, not the caller's row pitch. The destructor hands the buffer and memory
 * to the device's retire list instead of destroying them.
 */
#include "gpu/StagingTexture.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"

namespace Gpu {

StagingTexture::StagingTexture(Device& device, uint32_t width, uint32_t height, Format format)
    : device(device), w(width), h(height), fmt(format)
{
    constexpr const char* place = "Gpu::StagingTexture::StagingTexture";
    const VulkanApi& vk = device.api();
    const FormatInfo& info = formatInfo(format);
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = VkDeviceSize(width) * height * info.storedBytesPerPixel;
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    checkVk(vk.vkCreateBuffer(device.handle(), &bufferInfo, nullptr, &buffer), "vkCreateBuffer", place);
    bufferHandle = BufferHandle(&vk, device.handle(), buffer);
    VkMemoryRequirements requirements;
    vk.vkGetBufferMemoryRequirements(device.handle(), buffer, &requirements);
    // Coherent memory lets the CPU read copied bytes without invalidating ranges. The cached flag
    // is passed as a separate set.
    memory = device.allocate(requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                             VK_MEMORY_PROPERTY_HOST_CACHED_BIT);
    checkVk(vk.vkBindBufferMemory(device.handle(), buffer, memory.get(), 0), "vkBindBufferMemory", place);
    void* pointer = nullptr;
    checkVk(vk.vkMapMemory(device.handle(), memory.get(), 0, VK_WHOLE_SIZE, 0, &pointer), "vkMapMemory", place);
    mapped = static_cast<const uint8_t*>(pointer);
    device.countStagingTexture();
}

StagingTexture::~StagingTexture()
{
    RetiredResources resources;
    resources.buffer = std::move(bufferHandle);
    resources.memory = std::move(memory);
    device.retire(std::move(resources));
}

} // namespace Gpu
