/*
 * Turns Vulkan result codes into readable names and into exceptions: checkVk lets non-negative
 * results pass and throws for negative ones, with the call name in the message and the numeric
 * code and its name from vkResultName in the note.
 */
#include "gpu/GpuError.h"

#include "system/Exception.h"

#include <string>

namespace Gpu {

// Names only the listed codes; any other result, including positive status codes, comes back as
// "VK_ERROR_UNKNOWN".
const char* vkResultName(VkResult result)
{
    switch (result) {
    case VK_SUCCESS:
        return "VK_SUCCESS";
    case VK_ERROR_OUT_OF_HOST_MEMORY:
        return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
        return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED:
        return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST:
        return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_LAYER_NOT_PRESENT:
        return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT:
        return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT:
        return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER:
        return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
        return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_INVALID_SHADER_NV:
        return "VK_ERROR_INVALID_SHADER_NV";
    default:
        return "VK_ERROR_UNKNOWN";
    }
}

void checkVk(VkResult result, const char* call, const char* place)
{
    // Vulkan uses zero or positive values for success and status codes and negative values for
    // errors, so only negative results throw.
    if (result >= 0) {
        return;
    }
    const std::string message = std::string(call) + "() failed.";
    // For VK_ERROR_DEVICE_LOST (-4) from vkCreateShaderModule, the message is
    // "vkCreateShaderModule() failed." and the note is "VkResult: -4 VK_ERROR_DEVICE_LOST".
    throw System::Exception::fromMessage(
        place, message.c_str(), "VkResult: " + std::to_string(static_cast<int>(result)) + " " + vkResultName(result));
}

} // namespace Gpu
