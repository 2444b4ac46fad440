#pragma once

#include "system/AlignedBuffer.h"

#include <windows.h>

#include <dxgiformat.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Media {

// One CPU-side picture: rows of pixels in a DXGI format, 32-byte aligned. Its producer fills it
// on one thread before sharing it; afterwards every thread only reads it.
class ImageBuffer {
public:
    explicit ImageBuffer(DXGI_FORMAT format) : format(format) {}

    // An image of the format's default pitch; the pixels are not cleared.
    static std::shared_ptr<ImageBuffer> create(DXGI_FORMAT format, uint32_t width, uint32_t height);
    // The row size rounded up to 32 bytes, for the seven formats of DIBs, WIC and the GPU.
    static uint32_t getDefaultPitchSize(DXGI_FORMAT format, uint32_t width);
    static void getBitmapInfoHeader(BITMAPINFOHEADER& header, DXGI_FORMAT format, uint32_t width, uint32_t height);

    // Pitch 0 takes the default pitch; any other pitch (any format) is taken as it is.
    void allocate(uint32_t width, uint32_t height, uint32_t pitch = 0);

    // DIB rows of this image's size; a pairing of bit count and format that has no conversion
    // logs a warning and leaves the image all zero.
    void convertFrom(const BITMAPINFOHEADER& header, const void* bits);
    // Writes nothing for a pairing that has no conversion.
    void convertTo(const BITMAPINFOHEADER& header, void* bits) const;
    // Rows of 4-byte Y, Cb, Cr, x pixels into this YUY2 image; the second pixel's chroma is dropped.
    void packYuy2(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourcePitch);

    // quality 0 to 100; the image holds B, G, R, x bytes (format 87 or 88).
    void saveToJpegFile(const std::wstring& path, uint32_t quality) const;

    uint8_t* row(uint32_t y) { return static_cast<uint8_t*>(pixels.data()) + size_t(y) * pitch; }
    const uint8_t* row(uint32_t y) const { return static_cast<const uint8_t*>(pixels.data()) + size_t(y) * pitch; }

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    DXGI_FORMAT format;
    System::AlignedBuffer pixels;
};

} // namespace Media
