#include "gpu/Buffer.h"

#include "system/Exception.h"

#include <atomic>
#include <cstring>

namespace Gpu {

namespace {

// Versions are unique across buffers so that a new buffer at an old address is never taken for
// an uploaded one.
uint64_t nextVersion()
{
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1);
}

} // namespace

Buffer::Buffer(BufferKind kind, uint32_t size, const void* initialData)
    : bufferKind(kind), bytes(size), currentVersion(nextVersion())
{
    if (size == 0) {
        throw System::Exception::fromMessage("Gpu::Buffer::Buffer", "buffer size is zero.");
    }
    if (initialData != nullptr) {
        std::memcpy(bytes.data(), initialData, size);
    }
}

void Buffer::write(const void* data)
{
    std::memcpy(bytes.data(), data, bytes.size());
    currentVersion = nextVersion();
}

} // namespace Gpu
