#include "system/AlignedBuffer.h"

#include "system/Exception.h"

#include <malloc.h>

#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace System {

namespace {

// Blocks of a picture's size are kept when freed and handed to the next request of about their
// size: under Wine a fresh block costs a page fault per 4 KB on its first touch, over 100 ms for
// a 1080p frame, and an export frees and makes several every frame. From 1 MB, 64 MB in all.
constexpr uint32_t keptFrom = 1u << 20;
constexpr uint64_t keptLimit = 64ull << 20;

struct KeptBlock {
    void* pointer;
    uint32_t capacity;
};

// Blocks freed from every thread; at most a few frames, so a linear search is enough.
struct KeptBlocks {
    std::mutex mutex;
    std::vector<KeptBlock> blocks;
    uint64_t bytes = 0;
};

KeptBlocks& keptBlocks()
{
    // Never destroyed: buffers of static objects may be freed after it would be.
    static auto* kept = new KeptBlocks;
    return *kept;
}

// The smallest kept block that holds bytes without wasting more than as much again.
KeptBlock takeKept(uint32_t bytes)
{
    KeptBlocks& kept = keptBlocks();
    const std::lock_guard lock(kept.mutex);
    auto best = kept.blocks.end();
    for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
        if (it->capacity >= bytes && it->capacity / 2 <= bytes &&
            (best == kept.blocks.end() || it->capacity < best->capacity)) {
            best = it;
        }
    }
    if (best == kept.blocks.end()) {
        return {nullptr, 0};
    }
    const KeptBlock block = *best;
    kept.blocks.erase(best);
    kept.bytes -= block.capacity;
    return block;
}

// Keeps the block, freeing the oldest kept ones past the limit; false when the caller must free
// it (a size not kept, or no memory for the list).
bool keep(void* pointer, uint32_t capacity)
{
    if (capacity < keptFrom || capacity > keptLimit) {
        return false;
    }
    KeptBlocks& kept = keptBlocks();
    const std::lock_guard lock(kept.mutex);
    try {
        kept.blocks.reserve(kept.blocks.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    while (kept.bytes + capacity > keptLimit) {
        ::_aligned_free(kept.blocks.front().pointer);
        kept.bytes -= kept.blocks.front().capacity;
        kept.blocks.erase(kept.blocks.begin());
    }
    kept.blocks.push_back({pointer, capacity});
    kept.bytes += capacity;
    return true;
}

} // namespace

AlignedBuffer AlignedBuffer::borrow(void* data, uint32_t bytes, std::shared_ptr<const void> owner)
{
    AlignedBuffer buffer;
    buffer.pointer_ = data;
    buffer.capacity_ = bytes;
    buffer.size_ = bytes;
    buffer.owner_ = std::move(owner);
    return buffer;
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : pointer_(std::exchange(other.pointer_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)), owner_(std::move(other.owner_))
{
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        pointer_ = std::exchange(other.pointer_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        owner_ = std::move(other.owner_);
    }
    return *this;
}

AlignedBuffer::~AlignedBuffer()
{
    release();
}

void AlignedBuffer::allocMemory(uint32_t bytes)
{
    if (capacity_ < bytes) {
        release();
        if (bytes >= keptFrom) {
            const KeptBlock block = takeKept(bytes);
            pointer_ = block.pointer;
            capacity_ = block.capacity;
        }
        if (pointer_ == nullptr) {
            pointer_ = ::_aligned_malloc(bytes, alignment);
            if (pointer_ == nullptr) {
                throw Exception::fromWin32Error("System::AlignedBuffer::allocMemory", ERROR_NOT_ENOUGH_MEMORY);
            }
            capacity_ = bytes;
        }
    }
    size_ = bytes;
}

void AlignedBuffer::release() noexcept
{
    if (owner_) {
        owner_.reset();
    } else if (pointer_ != nullptr && !keep(pointer_, capacity_)) {
        ::_aligned_free(pointer_);
    }
    pointer_ = nullptr;
    capacity_ = 0;
    size_ = 0;
}

} // namespace System
