#include "media/ImageBuffer.h"

#include "media/ImageService.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <tmmintrin.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Media {

namespace {

constexpr DWORD fourCC(char a, char b, char c, char d)
{
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// Bytes per pixel of the formats with a default pitch; 0 for every other format.
uint32_t bytesPerPixel(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
    case DXGI_FORMAT_R16G16B16A16_SNORM:
        return 8;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
        return 4;
    case DXGI_FORMAT_YUY2:
        return 2;
    default:
        return 0;
    }
}

// Row sizes are computed in 64 bits: the sizes come from files and plug-ins.
uint64_t dibStride(uint32_t bitCount, uint32_t width)
{
    return (uint64_t(bitCount / 8) * width + 3) & ~uint64_t(3);
}

// Bottom-up and top-down headers alike name the row count.
uint64_t dibHeight(const BITMAPINFOHEADER& header)
{
    return uint64_t(std::llabs(int64_t(header.biHeight)));
}

// The stored row of picture row y: RGB rows are bottom-up unless the height is negative.
size_t dibRow(const BITMAPINFOHEADER& header, uint32_t y, uint32_t height)
{
    return header.biHeight < 0 ? y : size_t(height - 1 - y);
}

[[noreturn]] void throwTooLarge(const char* place, uint32_t width, uint32_t height, uint32_t pitch)
{
    throw System::Exception::fromMessageFormat(place, "image size too large.", L"width = %u, height = %u, pitch = %u",
                                               width, height, pitch);
}

// Four BGRX pixels in, their twelve bytes of BGR first and four zeros after.
__attribute__((target("ssse3"))) __m128i dropX(const uint8_t* in)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), order);
}

// BGRX pixels to packed BGR, sixteen at a time by byte shuffles: an export converts every 1080p
// frame this way on the thread that fetches the next one, beside the GPU driver's threads, and
// the shuffles take an eighth of the time of the words below. Returns the pixels done.
__attribute__((target("ssse3"))) uint32_t packBgr24Shuffled(const uint8_t* in, uint8_t* out, uint32_t width)
{
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, in += 64, out += 48) {
        const __m128i a = dropX(in);
        const __m128i b = dropX(in + 16);
        const __m128i c = dropX(in + 32);
        const __m128i d = dropX(in + 48);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return x;
}

// Four pixels at a time as three 32-bit words, on processors without the shuffles and for the
// rest of a row.
void packBgr24Words(const uint8_t* in, uint8_t* out, uint32_t width)
{
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4, in += 16, out += 12) {
        uint32_t p[4];
        std::memcpy(p, in, 16);
        const uint32_t words[3] = {(p[0] & 0xFFFFFF) | (p[1] << 24), ((p[1] >> 8) & 0xFFFF) | (p[2] << 16),
                                   ((p[2] >> 16) & 0xFF) | (p[3] << 8)};
        std::memcpy(out, words, 12);
    }
    for (; x < width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

void packBgr24(const uint8_t* in, uint8_t* out, uint32_t width, bool shuffles)
{
    const uint32_t done = shuffles ? packBgr24Shuffled(in, out, width) : 0;
    packBgr24Words(in + size_t(done) * 4, out + size_t(done) * 3, width - done);
}

// Whether the processor has the byte shuffles the 24-bit row conversions use.
bool hasShuffles()
{
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    return shuffles;
}

// Four pixels' twelve bytes of BGR, first in the register, to BGRX with X zero.
__attribute__((target("ssse3"))) __m128i addX(__m128i bgr)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_shuffle_epi8(bgr, order);
}

// Packed BGR pixels to BGRX, sixteen at a time from three loads: each frame of a 24-bit movie
// comes this way on the reader's thread, and byte by byte it took as long as the file's read.
// Returns the pixels done.
__attribute__((target("ssse3"))) uint32_t expandBgr24Shuffled(const uint8_t* in, uint8_t* out, uint32_t width)
{
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, in += 48, out += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), addX(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), addX(_mm_alignr_epi8(b, a, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), addX(_mm_alignr_epi8(c, b, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), addX(_mm_srli_si128(c, 4)));
    }
    return x;
}

void expandBgr24(const uint8_t* in, uint8_t* out, uint32_t width, bool shuffles)
{
    uint32_t x = shuffles ? expandBgr24Shuffled(in, out, width) : 0;
    for (in += size_t(x) * 3, out += size_t(x) * 4; x < width; ++x, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0;
    }
}

} // namespace

std::shared_ptr<ImageBuffer> ImageBuffer::create(DXGI_FORMAT format, uint32_t width, uint32_t height)
{
    auto image = std::make_shared<ImageBuffer>(format);
    image->allocate(width, height);
    return image;
}

uint32_t ImageBuffer::getDefaultPitchSize(DXGI_FORMAT format, uint32_t width)
{
    const uint32_t bytes = bytesPerPixel(format);
    if (bytes == 0) {
        throw System::Exception::fromMessageFormat("Media::ImageBuffer::getDefaultPitchSize",
                                                   "image format not supported.", L"dxgi format = %d", int(format));
    }
    const uint64_t pitch = (uint64_t(bytes) * width + 31) & ~uint64_t(31);
    if (pitch > UINT32_MAX) {
        throwTooLarge("Media::ImageBuffer::getDefaultPitchSize", width, 0, 0);
    }
    return uint32_t(pitch);
}

void ImageBuffer::getBitmapInfoHeader(BITMAPINFOHEADER& header, DXGI_FORMAT format, uint32_t width, uint32_t height)
{
    WORD bitCount = 0;
    DWORD compression = BI_RGB;
    switch (format) {
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        bitCount = 64;
        compression = fourCC('H', 'F', '6', '4');
        break;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        bitCount = 64;
        compression = fourCC('P', 'A', '6', '4');
        break;
    case DXGI_FORMAT_R16G16B16A16_SNORM:
        bitCount = 48;
        compression = fourCC('Y', 'C', '4', '8');
        break;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        bitCount = 32;
        break;
    case DXGI_FORMAT_B8G8R8X8_UNORM:
        bitCount = 24;
        break;
    case DXGI_FORMAT_YUY2:
        bitCount = 16;
        compression = fourCC('Y', 'U', 'Y', '2');
        break;
    default:
        throw System::Exception::fromMessageFormat("Media::ImageBuffer::getBitmapInfoHeader",
                                                   "image format not supported.", L"dxgi format = %d", int(format));
    }
    const uint64_t imageSize = dibStride(bitCount, width) * height;
    if (width > INT32_MAX || height > INT32_MAX || imageSize > UINT32_MAX) {
        throwTooLarge("Media::ImageBuffer::getBitmapInfoHeader", width, height, 0);
    }
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = compression;
    header.biSizeImage = DWORD(imageSize);
}

void ImageBuffer::allocate(uint32_t width, uint32_t height, uint32_t pitch)
{
    if (pitch == 0) {
        pitch = getDefaultPitchSize(format, width);
    }
    const uint64_t size = uint64_t(height) * pitch;
    if (size + 31 > UINT32_MAX) {
        throwTooLarge("Media::ImageBuffer::allocate", width, height, pitch);
    }
    this->width = width;
    this->height = height;
    this->pitch = pitch;
    // The block covers whole 32-byte units so row loops may run to the unit's end; the size
    // counts only the rows.
    pixels.allocMemory(uint32_t((size + 31) & ~uint64_t(31)));
    pixels.allocMemory(uint32_t(size));
}

void ImageBuffer::convertFrom(const BITMAPINFOHEADER& header, const void* bits)
{
    const auto* source = static_cast<const uint8_t*>(bits);
    const uint32_t bitCount = header.biBitCount;
    const uint32_t bytes = bytesPerPixel(format);
    const size_t stride = size_t(dibStride(bitCount, width));
    // A header of another size would make us read past the caller's rows.
    const bool sizeMatches =
        header.biWidth == LONG(width) && dibHeight(header) == height && pitch >= uint64_t(bytes) * width;

    if (sizeMatches && bitCount == 16 && format == DXGI_FORMAT_YUY2) {
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(row(y), source + y * stride, std::min<size_t>(stride, pitch));
        }
    } else if (sizeMatches && bitCount == 24 && format == DXGI_FORMAT_B8G8R8X8_UNORM) {
        const bool shuffles = hasShuffles();
        for (uint32_t y = 0; y < height; ++y) {
            expandBgr24(source + dibRow(header, y, height) * stride, row(y), width, shuffles);
        }
    } else if (sizeMatches && bitCount == 32 &&
               (format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8X8_UNORM)) {
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(row(y), source + dibRow(header, y, height) * stride, stride);
        }
    } else if (sizeMatches && bitCount == 48 && format == DXGI_FORMAT_R16G16B16A16_SNORM) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = source + y * stride;
            uint8_t* out = row(y);
            for (uint32_t x = 0; x < width; ++x, in += 6, out += 8) {
                std::memcpy(out, in, 6);
                out[6] = 0;
                out[7] = 0;
            }
        }
    } else if (sizeMatches && bitCount == 64 &&
               (format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_R16G16B16A16_UNORM)) {
        const size_t rowBytes = size_t(width) * 8;
        if (rowBytes == pitch) {
            std::memcpy(row(0), source, rowBytes * height);
        } else {
            for (uint32_t y = 0; y < height; ++y) {
                std::memcpy(row(y), source + y * rowBytes, rowBytes);
            }
        }
    } else {
        System::Log::warn("Media::ImageBuffer::convertFrom", "can not convert DIB image data. bit=%d fcc=%04x",
                          int(bitCount), unsigned(header.biCompression));
        if (!sizeMatches) {
            System::Log::warn("Media::ImageBuffer::convertFrom", "DIB size %ldx%ld differs from image %ux%u.",
                              long(header.biWidth), long(header.biHeight), width, height);
        }
        if (pixels.size() > 0) {
            std::memset(pixels.data(), 0, pixels.size());
        }
    }
}

void ImageBuffer::convertTo(const BITMAPINFOHEADER& header, void* bits) const
{
    auto* dest = static_cast<uint8_t*>(bits);
    const uint32_t bitCount = header.biBitCount;
    const size_t stride = size_t(dibStride(bitCount, width));
    if (header.biWidth != LONG(width) || dibHeight(header) != height ||
        pitch < uint64_t(bytesPerPixel(format)) * width) {
        return;
    }

    if (bitCount == 16 && format == DXGI_FORMAT_YUY2) {
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(dest + y * stride, row(y), std::min<size_t>(stride, pitch));
        }
    } else if (bitCount == 24 && format == DXGI_FORMAT_B8G8R8X8_UNORM) {
        const bool shuffles = hasShuffles();
        for (uint32_t y = 0; y < height; ++y) {
            packBgr24(row(uint32_t(dibRow(header, y, height))), dest + y * stride, width, shuffles);
        }
    } else if (bitCount == 32 && format == DXGI_FORMAT_B8G8R8A8_UNORM) {
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(dest + y * stride, row(uint32_t(dibRow(header, y, height))), stride);
        }
    } else if (bitCount == 48 && format == DXGI_FORMAT_R16G16B16A16_SNORM) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = row(y);
            uint8_t* out = dest + y * stride;
            for (uint32_t x = 0; x < width; ++x, in += 8, out += 6) {
                std::memcpy(out, in, 6);
            }
        }
    } else if (bitCount == 64 &&
               (format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_R16G16B16A16_UNORM)) {
        if (stride == pitch) {
            std::memcpy(dest, row(0), stride * height);
        } else {
            for (uint32_t y = 0; y < height; ++y) {
                std::memcpy(dest + y * stride, row(y), stride);
            }
        }
    }
}

void ImageBuffer::packYuy2(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourcePitch)
{
    // Never write past this image, whatever size the caller names.
    const uint32_t columns = std::min(width, this->width);
    const uint32_t rows = std::min(height, this->height);
    const uint32_t pairs = std::min(columns / 2, pitch / 4);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* in = source + size_t(y) * sourcePitch;
        uint8_t* out = row(y);
        for (uint32_t i = 0; i < pairs; ++i, in += 8, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[4];
            out[3] = in[2];
        }
        // An odd last pixel stands for both of its pair; the source row is not read past its end.
        if (columns % 2 == 1 && uint64_t(pairs) * 4 + 4 <= pitch) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[2];
        }
    }
}

void ImageBuffer::saveToJpegFile(const std::wstring& path, uint32_t quality) const
{
    if (format != DXGI_FORMAT_B8G8R8A8_UNORM && format != DXGI_FORMAT_B8G8R8X8_UNORM) {
        throw System::Exception::fromMessageFormat("Media::ImageBuffer::saveToJpegFile", "image format not supported.",
                                                   L"dxgi format = %d", int(format));
    }
    PROPBAG2 option{};
    option.dwType = PROPBAG2_TYPE_DATA;
    option.vt = VT_R4;
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = float(std::min<uint32_t>(quality, 100)) / 100.0f;
    ImageService::get().saveToFile(path, pixels.data(), width, height, pitch, GUID_WICPixelFormat32bppBGR,
                                   GUID_ContainerFormatJpeg, &option, &value);
}

} // namespace Media
