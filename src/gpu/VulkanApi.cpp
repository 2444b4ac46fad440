/*
 * Loads the Vulkan loader library and fills VulkanApi's function pointers in three stages: global
 * entry points in the constructor, then instance and device ones once those objects exist. Each
 * stage expands its name list from the header.
 */
#include "gpu/VulkanApi.h"

#include "gpu/GpuError.h"
#include "system/Exception.h"

namespace Gpu {

namespace {

template <typename T> void requireFunction(T function, const char* name)
{
    // Any null entry point throws, naming the function, so a missing one fails at load rather than
    // at its first call.
    if (function == nullptr) {
        throw System::Exception::fromMessage("Gpu::VulkanApi", "Vulkan entry point missing.", name);
    }
}

} // namespace

VulkanApi::VulkanApi()
{
    library = ::LoadLibraryW(L"vulkan-1.dll");
    if (library == nullptr) {
        throw System::Exception::fromLastError("LoadLibraryW(vulkan-1.dll)", "Gpu::VulkanApi::VulkanApi");
    }
    vkGetInstanceProcAddr =
        reinterpret_cast<PFN_vkGetInstanceProcAddr>(::GetProcAddress(library, "vkGetInstanceProcAddr"));
    requireFunction(vkGetInstanceProcAddr, "vkGetInstanceProcAddr");
// Global functions are queried with a null instance, as Vulkan requires for them.
#define GPU_VK_LOAD(name)                                                                                              \
    name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(nullptr, #name));                                        \
    requireFunction(name, #name);
    GPU_VK_GLOBAL_FUNCTIONS(GPU_VK_LOAD)
#undef GPU_VK_LOAD
}

VulkanApi::~VulkanApi()
{
    if (library != nullptr) {
        ::FreeLibrary(library);
    }
}

void VulkanApi::loadInstanceFunctions(VkInstance instance)
{
#define GPU_VK_LOAD(name)                                                                                              \
    name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(instance, #name));                                       \
    requireFunction(name, #name);
    GPU_VK_INSTANCE_FUNCTIONS(GPU_VK_LOAD)
#undef GPU_VK_LOAD
}

void VulkanApi::loadDeviceFunctions(VkDevice device)
{
// A device function absent under its core name is retried with a KHR suffix by literal
// concatenation, e.g. vkCmdBeginRendering then vkCmdBeginRenderingKHR; this relies on
// vkGetDeviceProcAddr from loadInstanceFunctions.
#define GPU_VK_LOAD(name)                                                                                              \
    name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name));                                           \
    if (name == nullptr) {                                                                                             \
        name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name "KHR"));                                 \
    }                                                                                                                  \
    requireFunction(name, #name);
    GPU_VK_DEVICE_FUNCTIONS(GPU_VK_LOAD)
#undef GPU_VK_LOAD
}

} // namespace Gpu
