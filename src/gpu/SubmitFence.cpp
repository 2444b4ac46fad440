/*
 * Creates a private fence and submits it behind all earlier queue work, so a thread can later wait
 * on it without the context.
 */
#include "gpu/SubmitFence.h"

#include "gpu/Context.h"
#include "gpu/Device.h"
#include "gpu/GpuError.h"

#include <mutex>

namespace Gpu {

SubmitFence::SubmitFence(Device& device, Context& context) : device_(device)
{
    constexpr const char* place = "Gpu::SubmitFence::SubmitFence";
    const VulkanApi& vk = device.api();
    // Flushing first puts the recorded work on the queue ahead of the empty submission.
    context.flush();
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence = VK_NULL_HANDLE;
    checkVk(vk.vkCreateFence(device.handle(), &info, nullptr, &fence), "vkCreateFence", place);
    fence_ = FenceHandle(&vk, device.handle(), fence);
    // An empty batch: its fence signals when every earlier submission of the queue has completed.
    const std::lock_guard lock(device.queueMutex());
    // vkQueueSubmit requires the queue to be externally synchronised, hence the device's queue
    // mutex.
    checkVk(vk.vkQueueSubmit(device.queue(), 0, nullptr, fence), "vkQueueSubmit", place);
}

void SubmitFence::wait()
{
    VkFence fence = fence_.get();
    // Waits without a timeout, and a failing device throws.
    checkVk(device_.api().vkWaitForFences(device_.handle(), 1, &fence, VK_TRUE, UINT64_MAX), "vkWaitForFences",
            "Gpu::SubmitFence::wait");
}

} // namespace Gpu
