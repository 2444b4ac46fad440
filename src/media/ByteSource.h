#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// No Windows header here: the file parsers read through this interface so that they also build
// natively, for fuzzing.
namespace Media {

// Random-access bytes of one file. Reads never go past the end: a read at or beyond it gives
// fewer bytes. A failing device throws (the file-backed source throws System::Exception).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t getSize() const = 0;
    // Reads up to size bytes at offset and answers how many it read.
    virtual size_t read(uint64_t offset, void* buffer, size_t size) = 0;

    // Exactly size bytes at offset, or false.
    bool readExact(uint64_t offset, void* buffer, size_t size) { return read(offset, buffer, size) == size; }
};

// Bytes already in memory.
class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    uint64_t getSize() const override { return size_; }
    size_t read(uint64_t offset, void* buffer, size_t size) override
    {
        // An empty read may come with no buffer at all.
        if (offset >= size_ || size == 0) {
            return 0;
        }
        const size_t count = size < size_ - offset ? size : size_t(size_ - offset);
        std::memcpy(buffer, data_ + offset, count);
        return count;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// Little-endian fields of a header already read into memory.
inline uint16_t readLe16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

inline uint32_t readLe32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

constexpr uint32_t riffCode(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

} // namespace Media
