#include "system/AlignedBuffer.h"

#include "system/Exception.h"

#include <malloc.h>

#include <utility>

namespace System {

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : pointer_(std::exchange(other.pointer_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0))
{
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        pointer_ = std::exchange(other.pointer_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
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
        pointer_ = ::_aligned_malloc(bytes, alignment);
        if (pointer_ == nullptr) {
            throw Exception::fromWin32Error("System::AlignedBuffer::allocMemory", ERROR_NOT_ENOUGH_MEMORY);
        }
        capacity_ = bytes;
    }
    size_ = bytes;
}

void AlignedBuffer::release() noexcept
{
    ::_aligned_free(pointer_);
    pointer_ = nullptr;
    capacity_ = 0;
    size_ = 0;
}

} // namespace System
