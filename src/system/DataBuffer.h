#pragma once

#include <cstdint>
#include <memory>

namespace System {

// A growable byte block for file and media reads; used by one thread at a time.
class DataBuffer {
public:
    // Grows to at least size bytes without keeping the old content, then sets the size.
    void allocMemory(uint32_t size);

    uint8_t* getData() { return data_.get(); }
    const uint8_t* getData() const { return data_.get(); }
    uint32_t getSize() const { return size_; }
    uint32_t getCapacity() const { return capacity_; }

private:
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    std::unique_ptr<uint8_t[]> data_;
};

} // namespace System
