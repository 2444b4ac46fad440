#pragma once

#include <cstdint>
#include <vector>

namespace Gpu {

enum class BufferKind { Constant, Vertex };

// A constant or vertex buffer, always written whole. Its bytes live on the CPU; the context
// copies them into per-submission upload memory when a draw first uses a new version, so an
// update after a draw never changes what that draw reads.
class Buffer {
public:
    Buffer(BufferKind kind, uint32_t size, const void* initialData = nullptr);

    BufferKind kind() const { return bufferKind; }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
    const uint8_t* data() const { return bytes.data(); }
    uint64_t version() const { return currentVersion; }

    // Context::updateBuffer is the caller's way in; this is its inner step.
    void write(const void* data);

private:
    BufferKind bufferKind;
    std::vector<uint8_t> bytes;
    uint64_t currentVersion;
};

} // namespace Gpu
