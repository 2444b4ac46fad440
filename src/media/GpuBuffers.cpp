/*
 * Creates GPU buffers after checking their sizes. Constant buffers must be a nonzero multiple of
 * 16 bytes, and vertex buffers need a nonzero count and stride. A vertex buffer either gets its
 * vertices at create or keeps a CPU copy of count × stride bytes. update uploads that copy,
 * creating the buffer on the first call and rewriting it on later ones. draw needs a buffer from
 * either path.
 */
#include "media/GpuBuffers.h"

#include "media/Direct3DService.h"
#include "system/Exception.h"

#include <cassert>

namespace Media {

void ConstantBufferCommon::create(std::unique_ptr<Gpu::Buffer>& buffer, const void* initialData, uint32_t size)
{
    // The old buffer is released first, so a failed check leaves none. Example: 48 bytes pass the
    // check, while 40 throw.
    buffer.reset();
    if (size == 0 || size % 16 != 0) {
        throw System::Exception::fromMessageFormat(
            "Media::ConstantBufferCommon::create",
            "System::Singleton<Media::Direct3DService>::get().device->CreateBuffer() failed.", L"size = %u", size);
    }
    buffer = std::make_unique<Gpu::Buffer>(Gpu::BufferKind::Constant, size, initialData);
}

VertexBufferCommon::VertexBufferCommon(unsigned count, unsigned stride, Gpu::Topology topology)
    : vertexCount(count), vertexStride(stride), topology(topology), cpuVertices(size_t(count) * stride)
{
}

void VertexBufferCommon::create(const void* vertices, unsigned count, unsigned stride, Gpu::Topology topology)
{
    buffer.reset();
    // The fields take the new values before the check, so they hold the last request even when it
    // throws.
    vertexCount = count;
    vertexStride = stride;
    this->topology = topology;
    if (count == 0 || stride == 0) {
        throw System::Exception::fromMessageFormat(
            "Media::VertexBufferCommon::create",
            "System::Singleton<Media::Direct3DService>::get().device->CreateBuffer() failed.",
            L"count = %u, stride = %u", count, stride);
    }
    buffer = std::make_unique<Gpu::Buffer>(Gpu::BufferKind::Vertex, count * stride, vertices);
}

void VertexBufferCommon::update(Direct3DService& service)
{
    // Only the counted constructor gives the CPU copy that update needs.
    assert(!cpuVertices.empty());
    if (buffer == nullptr) {
        buffer =
            std::make_unique<Gpu::Buffer>(Gpu::BufferKind::Vertex, uint32_t(cpuVertices.size()), cpuVertices.data());
        return;
    }
    service.context->updateBuffer(*buffer, cpuVertices.data());
}

void VertexBufferCommon::draw(Direct3DService& service) const
{
    assert(buffer != nullptr);
    service.drawVertexBuffer(*buffer, vertexStride, vertexCount, topology);
}

} // namespace Media
