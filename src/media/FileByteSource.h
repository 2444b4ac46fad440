#pragma once

#include "media/ByteSource.h"
#include "system/File.h"

namespace Media {

// The parsers' view of an opened file. Read and seek failures throw System::Exception with the
// places "System::File::readBlock" and "System::File::seek".
class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(System::File& file) : file_(file), size_(file.getSize()) {}

    uint64_t getSize() const override { return size_; }
    size_t read(uint64_t offset, void* buffer, size_t size) override;

private:
    System::File& file_;
    uint64_t size_;
};

} // namespace Media
