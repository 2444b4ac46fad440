#pragma once

#include <cstdint>
#include <memory>

namespace System {

// Owns one 32-byte aligned heap block (pixel rows, audio samples), or views a borrowed one. Not
// thread-safe; the owner fills it before publishing it.
class AlignedBuffer {
public:
    static constexpr uint32_t alignment = 32;

    AlignedBuffer() = default;
    // Rows another owner holds (a mapped read-back copy), kept alive by owner until this buffer
    // lets them go; never freed here, and a larger allocMemory takes a block of its own.
    // bytes start at a 32-byte boundary.
    static AlignedBuffer borrow(void* data, uint32_t bytes, std::shared_ptr<const void> owner);

    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
    ~AlignedBuffer();

    // Grows the block when it is smaller than bytes (the old contents are dropped, the new
    // memory is not cleared); the size becomes bytes either way.
    void allocMemory(uint32_t bytes);

    void* data() const { return pointer_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t size() const { return size_; }

private:
    void release() noexcept;

    void* pointer_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
    std::shared_ptr<const void> owner_;
};

} // namespace System
