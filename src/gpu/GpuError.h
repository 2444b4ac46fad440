#pragma once

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

namespace Gpu {

const char* vkResultName(VkResult result);

// Throws System::Exception "<call>() failed." with the Vulkan result as note when result is an error.
void checkVk(VkResult result, const char* call, const char* place);

} // namespace Gpu
