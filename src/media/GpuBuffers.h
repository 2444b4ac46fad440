#pragma once

#include "gpu/Buffer.h"
#include "gpu/Context.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Media {

class Direct3DService;

// Constant buffers: written whole (UpdateSubresource style), never mapped.
struct ConstantBufferCommon {
    // Replaces *buffer with a buffer of size bytes (a multiple of 16), filled when initialData is given.
    static void create(std::unique_ptr<Gpu::Buffer>& buffer, const void* initialData, uint32_t size);
};

// A vertex buffer with its count, stride and topology. The dynamic form keeps a CPU array of
// vertices that update() uploads whole; the buffer is made on the first update.
class VertexBufferCommon {
public:
    VertexBufferCommon() = default;
    // Dynamic form: count vertices of stride bytes, zeroed.
    VertexBufferCommon(unsigned count, unsigned stride, Gpu::Topology topology);

    void create(const void* vertices, unsigned count, unsigned stride, Gpu::Topology topology);
    void update(Direct3DService& service);
    void draw(Direct3DService& service) const;

    uint8_t* vertices() { return cpuVertices.data(); }
    const Gpu::Buffer* get() const { return buffer.get(); }
    unsigned count() const { return vertexCount; }
    unsigned stride() const { return vertexStride; }

private:
    std::unique_ptr<Gpu::Buffer> buffer;
    unsigned vertexCount = 0;
    unsigned vertexStride = 0;
    Gpu::Topology topology = Gpu::Topology::TriangleList;
    std::vector<uint8_t> cpuVertices;
};

} // namespace Media
