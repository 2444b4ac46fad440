/*
 * Owns Vulkan device objects so that each is destroyed once, through the `VulkanApi` member
 * function given as a template argument. `VulkanHandle` holds a child object together with the api
 * and device needed to destroy it, and moves ownership by nulling the source. `VulkanRootHandle`
 * holds the instance or the logical device, whose destroy call takes no parent; the create call
 * fills it through `put()`, and it can be neither copied nor moved. The aliases fix the destroy
 * function for each object type in use.
 */
#pragma once

#include "gpu/VulkanApi.h"

#include <utility>

namespace Gpu {

// A move-only owner of one Vulkan device object; it knows the device and the destroy function.
template <typename T, auto Destroy> class VulkanHandle {
public:
    VulkanHandle() = default;
    // Takes ownership; `api` must stay valid until the object is destroyed or released.
    VulkanHandle(const VulkanApi* api, VkDevice device, T handle) : api(api), device(device), handle(handle) {}
    ~VulkanHandle() { reset(); }
    // The source is left null, so its destructor and `reset()` do nothing.
    VulkanHandle(VulkanHandle&& other) noexcept
        : api(other.api), device(other.device), handle(std::exchange(other.handle, VK_NULL_HANDLE))
    {
    }
    VulkanHandle& operator=(VulkanHandle&& other) noexcept
    {
        // Without this check, a self-move would destroy the handle and then keep it.
        if (this != &other) {
            reset();
            api = other.api;
            device = other.device;
            handle = std::exchange(other.handle, VK_NULL_HANDLE);
        }
        return *this;
    }
    VulkanHandle(const VulkanHandle&) = delete;
    VulkanHandle& operator=(const VulkanHandle&) = delete;

    T get() const { return handle; }
    explicit operator bool() const { return handle != VK_NULL_HANDLE; }
    // The caller takes over destroying the object; `api` and `device` stay, so a later `reset()`
    // does nothing.
    T release() { return std::exchange(handle, VK_NULL_HANDLE); }

    void reset()
    {
        if (handle != VK_NULL_HANDLE) {
            (api->*Destroy)(device, handle, nullptr);
            // Nulling prevents a second destroy from the destructor or another `reset()`.
            handle = VK_NULL_HANDLE;
        }
    }

private:
    const VulkanApi* api = nullptr;
    VkDevice device = VK_NULL_HANDLE;
    T handle = VK_NULL_HANDLE;
};

// The owner of the instance or the logical device, which have no parent device; the create call
// writes the handle through put().
template <typename T, auto Destroy> class VulkanRootHandle {
public:
    // The user-declared destructor and deleted copy leave this type without moves, so the owner
    // stays where it was built.
    explicit VulkanRootHandle(const VulkanApi* api) : api(api) {}
    ~VulkanRootHandle()
    {
        if (handle != VK_NULL_HANDLE) {
            (api->*Destroy)(handle, nullptr);
        }
    }
    VulkanRootHandle(const VulkanRootHandle&) = delete;
    VulkanRootHandle& operator=(const VulkanRootHandle&) = delete;

    T get() const { return handle; }
    // Whatever the create call writes here is destroyed when the owner dies.
    T* put() { return &handle; }

private:
    const VulkanApi* api;
    T handle = VK_NULL_HANDLE;
};

using InstanceHandle = VulkanRootHandle<VkInstance, &VulkanApi::vkDestroyInstance>;
using DeviceHandle = VulkanRootHandle<VkDevice, &VulkanApi::vkDestroyDevice>;
using MemoryHandle = VulkanHandle<VkDeviceMemory, &VulkanApi::vkFreeMemory>;
using BufferHandle = VulkanHandle<VkBuffer, &VulkanApi::vkDestroyBuffer>;
using ImageHandle = VulkanHandle<VkImage, &VulkanApi::vkDestroyImage>;
using ImageViewHandle = VulkanHandle<VkImageView, &VulkanApi::vkDestroyImageView>;
using SamplerHandle = VulkanHandle<VkSampler, &VulkanApi::vkDestroySampler>;
using ShaderModuleHandle = VulkanHandle<VkShaderModule, &VulkanApi::vkDestroyShaderModule>;
using SetLayoutHandle = VulkanHandle<VkDescriptorSetLayout, &VulkanApi::vkDestroyDescriptorSetLayout>;
using PipelineLayoutHandle = VulkanHandle<VkPipelineLayout, &VulkanApi::vkDestroyPipelineLayout>;
using PipelineHandle = VulkanHandle<VkPipeline, &VulkanApi::vkDestroyPipeline>;
using CommandPoolHandle = VulkanHandle<VkCommandPool, &VulkanApi::vkDestroyCommandPool>;
using FenceHandle = VulkanHandle<VkFence, &VulkanApi::vkDestroyFence>;

// Memory of a texture, with what its reuse needs to know.
struct TextureMemory {
    // Size and type go with the handle so that reuse can compare them without querying the device.
    MemoryHandle handle;
    VkDeviceSize size = 0;
    uint32_t type = 0;
};

} // namespace Gpu
