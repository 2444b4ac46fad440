#pragma once

#include "gpu/Format.h"
#include "gpu/VulkanHandle.h"

#include <cstdint>
#include <vector>

namespace Gpu {

class Device;

// A CPU-readable copy target for read-backs: rows are tightly packed in the caller's layout.
// Filled by Context::copyResource, read through Context::map.
class StagingTexture {
public:
    StagingTexture(Device& device, uint32_t width, uint32_t height, Format format);
    ~StagingTexture();
    StagingTexture(const StagingTexture&) = delete;
    StagingTexture& operator=(const StagingTexture&) = delete;

    uint32_t width() const { return w; }
    uint32_t height() const { return h; }
    Format format() const { return fmt; }
    uint32_t rowPitch() const { return callerRowPitch(fmt, w); }

    // Used by the context.
    VkBuffer buffer() const { return bufferHandle.get(); }
    const uint8_t* storedBytes() const { return mapped; }
    std::vector<uint8_t>& converted() { return conversion; }
    uint64_t lastCopySerial = 0;

private:
    Device& device;
    uint32_t w;
    uint32_t h;
    Format fmt;
    MemoryHandle memory;
    BufferHandle bufferHandle;
    const uint8_t* mapped = nullptr;
    std::vector<uint8_t> conversion;
};

} // namespace Gpu
