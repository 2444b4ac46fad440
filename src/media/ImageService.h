#pragma once

#include "media/ImageBuffer.h"
#include "media/ImageLimits.h"

#include <windows.h>

#include <d2d1.h>
#include <dxgiformat.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Media {

// Owns the process's one WIC imaging factory. Every operation makes its own decoder, encoder,
// stream and converter, so any thread may call it at once.
class ImageService {
public:
    ImageService();
    ImageService(const ImageService&) = delete;
    ImageService& operator=(const ImageService&) = delete;
    ~ImageService();

    // The instance built at start-up; throws when there is none.
    static ImageService& get();

    // Answers whether frame 0 converts to 8-bit RGBA; *format becomes R8G8B8A8_UNORM. Throws when
    // no decoder takes the file.
    bool canLoadFile(const std::wstring& path, DXGI_FORMAT* format, uint32_t* width, uint32_t* height) const;
    // Frame 0 as straight-alpha R, G, B, A bytes.
    std::shared_ptr<ImageBuffer> loadFromFile(const std::wstring& path) const;
    // options and values may be null; when both are given their first entry is written. The file
    // is written beside the target and replaces it only when complete: a failure leaves the old one.
    void saveToFile(const std::wstring& path, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                    const GUID& sourceFormat, const GUID& containerFormat, PROPBAG2* options, VARIANT* values) const;
    // A transparent premultiplied B, G, R, A (32bppPBGRA) bitmap for Direct2D to draw into.
    Microsoft::WRL::ComPtr<IWICBitmap> createBitmap(uint32_t width, uint32_t height) const;
    // A "PNG" resource of the executable as a premultiplied bitmap; the caller owns the reference.
    ID2D1Bitmap* loadFromResource(int id, ID2D1RenderTarget* target) const;
    // An encoded picture (PNG, JPEG, any WIC reads) in memory as a premultiplied bitmap; throws when
    // it cannot be read or passes the image size limits. The caller owns the reference.
    ID2D1Bitmap* loadFromMemory(const void* bytes, size_t size, ID2D1RenderTarget* target) const;
    struct Pixels {
        uint32_t width = 0, height = 0;
        // Premultiplied B, G, R, A words, rows top down.
        std::vector<uint32_t> pixels;
    };
    // An encoded picture (PNG, JPEG, TIFF, any WIC reads) in memory, frame 0, no wider or higher than
    // maxSide; throws when it cannot be read or is larger, refused by its header where it can be.
    Pixels decodeFromMemory(const void* bytes, size_t size, uint32_t maxSide) const;

private:
    struct ConvertedFrame {
        Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
        UINT width = 0, height = 0;
    };
    // Frame 0 of an encoded picture in memory, converted to premultiplied B, G, R, A; throws under
    // place when it cannot be read or passes the size limits or maxSide.
    ConvertedFrame convertFromMemory(const void* bytes, size_t size, uint32_t maxSide, WICDecodeOptions cache,
                                     const char* place) const;

    Microsoft::WRL::ComPtr<IWICImagingFactory2> factory_;
};

} // namespace Media
