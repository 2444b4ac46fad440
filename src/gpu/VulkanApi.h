/*
 * Declares one function-pointer member per Vulkan entry point the program calls, generated from
 * three X-macro name lists so that declaration and loading cannot drift apart. With
 * VK_NO_PROTOTYPES, vulkan.h declares no global functions, so every call goes through a VulkanApi
 * member, such as vk.vkCreateBuffer(...). The lists split by how a pointer is fetched: global ones
 * need no instance, instance ones need a VkInstance, and device ones need a VkDevice. Members stay
 * null until the stage that loads their list has run.
 */
#pragma once

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <windows.h>

namespace Gpu {

// Each list takes a macro X and applies it to every name. Adding a name to a list both declares
// the member and makes loading it mandatory, so a name the driver lacks stops startup with an
// exception. The names here are fetched before any instance exists, through vkGetInstanceProcAddr
// with a null instance.
#define GPU_VK_GLOBAL_FUNCTIONS(X)                                                                                     \
    X(vkCreateInstance)                                                                                                \
    X(vkEnumerateInstanceVersion)

// Fetched through vkGetInstanceProcAddr with the created instance. vkGetDeviceProcAddr belongs
// here because the device stage calls it, so this list must be loaded first.
#define GPU_VK_INSTANCE_FUNCTIONS(X)                                                                                   \
    X(vkDestroyInstance)                                                                                               \
    X(vkEnumeratePhysicalDevices)                                                                                      \
    X(vkGetPhysicalDeviceProperties)                                                                                   \
    X(vkGetPhysicalDeviceFeatures2)                                                                                    \
    X(vkGetPhysicalDeviceQueueFamilyProperties)                                                                        \
    X(vkGetPhysicalDeviceMemoryProperties)                                                                             \
    X(vkGetPhysicalDeviceFormatProperties)                                                                             \
    X(vkGetPhysicalDeviceImageFormatProperties)                                                                        \
    X(vkEnumerateDeviceExtensionProperties)                                                                            \
    X(vkCreateDevice)                                                                                                  \
    X(vkGetDeviceProcAddr)

// Fetched through vkGetDeviceProcAddr, which returns pointers tied to one VkDevice, and retried
// with a KHR suffix when the core name gives nothing. A function that an extension adds is only
// returned when the device was made with that extension enabled, so each extension function listed
// here, such as vkCmdPushDescriptorSetKHR, requires its extension at device creation.
#define GPU_VK_DEVICE_FUNCTIONS(X)                                                                                     \
    X(vkDestroyDevice)                                                                                                 \
    X(vkGetDeviceQueue)                                                                                                \
    X(vkQueueSubmit)                                                                                                   \
    X(vkDeviceWaitIdle)                                                                                                \
    X(vkAllocateMemory)                                                                                                \
    X(vkFreeMemory)                                                                                                    \
    X(vkMapMemory)                                                                                                     \
    X(vkUnmapMemory)                                                                                                   \
    X(vkCreateBuffer)                                                                                                  \
    X(vkDestroyBuffer)                                                                                                 \
    X(vkGetBufferMemoryRequirements)                                                                                   \
    X(vkBindBufferMemory)                                                                                              \
    X(vkCreateImage)                                                                                                   \
    X(vkDestroyImage)                                                                                                  \
    X(vkGetImageMemoryRequirements)                                                                                    \
    X(vkBindImageMemory)                                                                                               \
    X(vkGetImageSubresourceLayout)                                                                                     \
    X(vkCreateImageView)                                                                                               \
    X(vkDestroyImageView)                                                                                              \
    X(vkCreateSampler)                                                                                                 \
    X(vkDestroySampler)                                                                                                \
    X(vkCreateShaderModule)                                                                                            \
    X(vkDestroyShaderModule)                                                                                           \
    X(vkCreateDescriptorSetLayout)                                                                                     \
    X(vkDestroyDescriptorSetLayout)                                                                                    \
    X(vkCreatePipelineLayout)                                                                                          \
    X(vkDestroyPipelineLayout)                                                                                         \
    X(vkCreateGraphicsPipelines)                                                                                       \
    X(vkCreateComputePipelines)                                                                                        \
    X(vkDestroyPipeline)                                                                                               \
    X(vkCreateCommandPool)                                                                                             \
    X(vkDestroyCommandPool)                                                                                            \
    X(vkAllocateCommandBuffers)                                                                                        \
    X(vkBeginCommandBuffer)                                                                                            \
    X(vkEndCommandBuffer)                                                                                              \
    X(vkResetCommandBuffer)                                                                                            \
    X(vkCreateFence)                                                                                                   \
    X(vkDestroyFence)                                                                                                  \
    X(vkWaitForFences)                                                                                                 \
    X(vkResetFences)                                                                                                   \
    X(vkGetFenceStatus)                                                                                                \
    X(vkCmdPipelineBarrier)                                                                                            \
    X(vkCmdBeginRendering)                                                                                             \
    X(vkCmdEndRendering)                                                                                               \
    X(vkCmdBindPipeline)                                                                                               \
    X(vkCmdPushDescriptorSetKHR)                                                                                       \
    X(vkCmdBindVertexBuffers)                                                                                          \
    X(vkCmdDraw)                                                                                                       \
    X(vkCmdDispatch)                                                                                                   \
    X(vkCmdSetViewport)                                                                                                \
    X(vkCmdSetScissor)                                                                                                 \
    X(vkCmdSetBlendConstants)                                                                                          \
    X(vkCmdSetFrontFace)                                                                                               \
    X(vkCmdCopyImage)                                                                                                  \
    X(vkCmdCopyImageToBuffer)                                                                                          \
    X(vkCmdCopyBufferToImage)                                                                                          \
    X(vkCmdClearColorImage)

// The Vulkan entry points, loaded from vulkan-1.dll at run time: no import library is assumed, and a
// machine without Vulkan still starts far enough to report it.
class VulkanApi {
public:
    // Loads vulkan-1.dll and the global list; throws System::Exception when the library or any
    // listed entry point cannot be found.
    VulkanApi();
    // Frees the library; every pointer loaded from it is invalid afterwards.
    ~VulkanApi();
    // Not copyable: two owners of the same library handle would each free it.
    VulkanApi(const VulkanApi&) = delete;
    VulkanApi& operator=(const VulkanApi&) = delete;

    // Call after vkCreateInstance succeeds and before any instance function or
    // loadDeviceFunctions; throws if any name of the list is missing.
    void loadInstanceFunctions(VkInstance instance);
    // Needs loadInstanceFunctions to have run, for vkGetDeviceProcAddr. The device pointers
    // replace any loaded before, so they serve only the last device passed.
    void loadDeviceFunctions(VkDevice device);

    // Taken from the library itself with GetProcAddress; every other member is reached through it.
    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
// Each listed name becomes a member of its PFN_ type with the same name as the Vulkan function,
// initialised to null.
#define GPU_VK_DECLARE(name) PFN_##name name = nullptr;
    // Order of readiness: global members after construction, instance members after
    // loadInstanceFunctions, device members after loadDeviceFunctions; calling one before its
    // stage calls a null pointer.
    GPU_VK_GLOBAL_FUNCTIONS(GPU_VK_DECLARE)
    GPU_VK_INSTANCE_FUNCTIONS(GPU_VK_DECLARE)
    GPU_VK_DEVICE_FUNCTIONS(GPU_VK_DECLARE)
#undef GPU_VK_DECLARE

private:
    // Module handle from LoadLibraryW, owned by this object. Anything holding a pointer to this
    // object must be gone before it is destroyed, since its function pointers point into this
    // module.
    HMODULE library = nullptr;
};

} // namespace Gpu
