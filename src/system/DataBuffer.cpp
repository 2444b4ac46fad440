/*
 * Keeps one heap block that only grows and is reused across reads of varying size.
 */
#include "system/DataBuffer.h"

#include "system/Exception.h"

#include <new>

namespace System {

void DataBuffer::allocMemory(uint32_t size)
{
    if (capacity_ < size) {
        // The old block is freed before the new allocation, so a failed allocation leaves both
        // size and capacity at zero.
        data_.reset();
        capacity_ = 0;
        data_.reset(new (std::nothrow) uint8_t[size]);
        if (!data_) {
            size_ = 0;
            throw Exception::fromWin32Error("System::DataBuffer::allocMemory", ERROR_NOT_ENOUGH_MEMORY);
        }
        capacity_ = size;
    }
    size_ = size;
}

} // namespace System
