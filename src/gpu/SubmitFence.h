#pragma once

#include "gpu/VulkanHandle.h"

namespace Gpu {

class Context;
class Device;

// Signalled once the GPU has done everything submitted before it, so that a thread can wait for
// that work without holding the context's lock (a read-back waits while the next frame is drawn).
// The fence is its own, never recycled by the context.
class SubmitFence {
public:
    // Submits what the context recorded, then the fence behind it. Under the context's lock.
    SubmitFence(Device& device, Context& context);
    SubmitFence(const SubmitFence&) = delete;
    SubmitFence& operator=(const SubmitFence&) = delete;

    // Any thread, with or without the lock; throws when the device fails.
    void wait();

private:
    Device& device_;
    FenceHandle fence_;
};

} // namespace Gpu
