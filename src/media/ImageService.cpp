/*
 * Loads and saves pictures through WIC. File loads go through openFrame, which checks the file's
 * header before any decoder is made and the decoded size against the shared limits, then convert
 * to 32-bit RGBA in an ImageBuffer. Memory loads go through convertFromMemory to premultiplied
 * BGRA, either for a Direct2D bitmap or for a vector of pixels. Saves write a temporary file
 * beside the target, with writeImage or with JpegEncoder when the system JPEG encoder turns out to
 * ignore the quality, then rename it over the target. Failures throw a System::Exception that
 * names the failing call and its place, and for files the path.
 */
#include "media/ImageService.h"

#include "media/FileByteSource.h"
#include "media/JpegEncoder.h"
#include "media/PictureHeaderCheck.h"
#include "system/AtomicFileWriter.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <shlwapi.h>

#include <cwchar>
#include <system_error>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace Media {

namespace {

// Trailing newlines, carriage returns and spaces of the system text are cut, so the path on the
// next line of the note follows it directly.
std::string systemMessage(HRESULT result)
{
    std::string message = std::system_category().message(static_cast<int>(result));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

// A failed WIC call on a file: the text of a failed call, with the file named in the note so a
// broken picture among thousands can be found.
[[noreturn]] void throwFileError(const char* apiName, const char* place, HRESULT result, const std::wstring& path)
{
    // The note holds the HRESULT in hex, its system text and the path, each on its own line.
    const std::string message = std::string(apiName) + "() failed.";
    throw System::Exception::fromMessageFormat(place, message.c_str(), L"HRESULT: 0x%08X\n%hs\n%s", unsigned(result),
                                               systemMessage(result).c_str(), path.c_str());
}

void check(HRESULT result, const char* apiName, const char* place, const std::wstring& path)
{
    if (FAILED(result)) {
        throwFileError(apiName, place, result, path);
    }
}

// Pictures whose pixels would not fit the limits are refused before anything is allocated.
void checkDecodedSize(const char* place, uint32_t width, uint32_t height, const std::wstring& path)
{
    // isImageSizeAllowed refuses a zero side, a side above 32768 or more than 1 GiB at 4 bytes a
    // pixel; 20000 x 20000 passes the side test but needs 1.6e9 bytes and is refused.
    if (!isImageSizeAllowed(width, height)) {
        throw System::Exception::fromMessageFormat(place, "image size not supported.", L"%s\nwidth = %u, height = %u",
                                                   path.c_str(), width, height);
    }
}

// What openFrame hands back: the decoder and frame kept alive for the converter, which is created
// but not yet initialized, together with the checked size, the source pixel format and whether
// that format converts to 32-bit RGBA.
struct OpenedFrame {
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    uint32_t width = 0;
    uint32_t height = 0;
    WICPixelFormatGUID pixelFormat{};
    bool convertible = false;
};

// Some decoders (Wine's) decode every pixel when the decoder is made, before the frame's size can
// be asked: the header is looked at first.
void checkHeader(const std::wstring& path, const char* place)
{
    System::File file;
    file.open(path, System::File::Mode::read);
    FileByteSource source(file);
    const PictureHeaderCheck header = checkPictureHeader(source);
    // A null refusal means the header passed; the decoder then makes its own checks.
    if (header.refusal == nullptr) {
        return;
    }
    // When the header gave a size, the note names it; otherwise only the path.
    if (header.width != 0 || header.height != 0) {
        throw System::Exception::fromMessageFormat(place, header.refusal, L"%s\nwidth = %llu, height = %llu",
                                                   path.c_str(), header.width, header.height);
    }
    throw System::Exception::fromMessageFormat(place, header.refusal, L"%s", path.c_str());
}

OpenedFrame openFrame(IWICImagingFactory2* factory, const std::wstring& path, const char* place)
{
    // The header check comes before CreateDecoderFromFilename, and the size check before the size
    // is stored for callers to allocate from.
    checkHeader(path, place);
    OpenedFrame opened;
    check(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                             &opened.decoder),
          "factory->CreateDecoderFromFilename", place, path);
    check(opened.decoder->GetFrame(0, &opened.frame), "decoder->GetFrame", place, path);
    check(factory->CreateFormatConverter(&opened.converter), "factory->CreateFormatConverter", place, path);
    UINT width = 0;
    UINT height = 0;
    check(opened.frame->GetSize(&width, &height), "frame->GetSize", place, path);
    check(opened.frame->GetPixelFormat(&opened.pixelFormat), "frame->GetPixelFormat", place, path);
    checkDecodedSize(place, width, height, path);
    opened.width = width;
    opened.height = height;
    // A false CanConvert is not an error here: canLoadFile returns it and loadFromFile throws on
    // it.
    BOOL convertible = FALSE;
    check(opened.converter->CanConvert(opened.pixelFormat, GUID_WICPixelFormat32bppRGBA, &convertible),
          "converter->CanConvert", place, path);
    opened.convertible = convertible != FALSE;
    return opened;
}

// Encodes one frame into stream: the encoder, a frame with the option bag, its size, 72 dpi and
// pixel format, then a bitmap over the caller's pixels, converted to the format the frame settled
// on, and last the frame and encoder commits.
void writeImage(IWICImagingFactory2* factory, IStream* stream, const std::wstring& path, const void* pixels,
                uint32_t width, uint32_t height, uint32_t pitch, const GUID& sourceFormat, const GUID& containerFormat,
                PROPBAG2* options, VARIANT* values)
{
    const char* place = "Media::ImageService::saveToFile";
    ComPtr<IWICBitmapEncoder> encoder;
    check(factory->CreateEncoder(containerFormat, nullptr, &encoder), "factory->CreateEncoder", place, path);
    check(encoder->Initialize(stream, WICBitmapEncoderNoCache), "encoder->Initialize", place, path);

    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> bag;
    check(encoder->CreateNewFrame(&frame, &bag), "encoder->CreateNewFrame", place, path);
    if (options != nullptr && values != nullptr && bag) {
        // An encoder without the option still writes the picture with its own default.
        bag->Write(1, options, values);
    }
    check(frame->Initialize(bag.Get()), "frame->Initialize", place, path);
    check(frame->SetSize(width, height), "frame->SetSize", place, path);
    check(frame->SetResolution(72.0, 72.0), "frame->SetResolution", place, path);

    // SetPixelFormat may replace targetFormat with a format the encoder supports, so the converter
    // targets the returned value, not sourceFormat.
    WICPixelFormatGUID targetFormat = sourceFormat;
    check(frame->SetPixelFormat(&targetFormat), "frame->SetPixelFormat", place, path);

    // WIC takes the buffer size as a UINT; a pitch of 131072 over 40000 rows is about 5.2e9 bytes
    // and is refused before the bitmap is made.
    const uint64_t bufferSize = uint64_t(height) * pitch;
    if (bufferSize > UINT32_MAX) {
        throw System::Exception::fromMessageFormat(place, "image size too large.", L"%s\nwidth = %u, height = %u",
                                                   path.c_str(), width, height);
    }
    ComPtr<IWICBitmap> bitmap;
    check(factory->CreateBitmapFromMemory(width, height, sourceFormat, pitch, UINT(bufferSize),
                                          static_cast<BYTE*>(const_cast<void*>(pixels)), &bitmap),
          "factory->CreateBitmapFromMemory", place, path);

    ComPtr<IWICFormatConverter> converter;
    check(factory->CreateFormatConverter(&converter), "factory->CreateFormatConverter", place, path);
    BOOL convertible = FALSE;
    check(converter->CanConvert(sourceFormat, targetFormat, &convertible), "converter->CanConvert", place, path);
    if (!convertible) {
        throw System::Exception::fromMessage(place, "IWICFormatConverter can not convert.", System::wideToAnsi(path));
    }
    check(converter->Initialize(bitmap.Get(), targetFormat, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeMedianCut),
          "converter->Initialize", place, path);

    WICRect rect{0, 0, INT(width), INT(height)};
    check(frame->WriteSource(converter.Get(), &rect), "frame->WriteSource", place, path);
    check(frame->Commit(), "frame->Commit", place, path);
    check(encoder->Commit(), "encoder->Commit", place, path);
}

// Only the first entry of options is looked at; it must be named ImageQuality and hold a float.
bool isQualityOption(const PROPBAG2* options, const VARIANT* values)
{
    return options != nullptr && values != nullptr && options->pstrName != nullptr &&
           std::wcscmp(options->pstrName, L"ImageQuality") == 0 && values->vt == VT_R4;
}

// Byte size of a 16x16 JPEG at the given quality; pitch 64 is 16 pixels of 4 bytes. The seek to
// the end of the memory stream gives the length written, and 0 comes back when no memory stream
// could be made.
uint64_t encodedSize(IWICImagingFactory2* factory, const std::vector<uint8_t>& pixels, float quality)
{
    ComPtr<IStream> memory;
    memory.Attach(::SHCreateMemStream(nullptr, 0));
    if (!memory) {
        return 0;
    }
    PROPBAG2 option{};
    option.dwType = PROPBAG2_TYPE_DATA;
    option.vt = VT_R4;
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = quality;
    writeImage(factory, memory.Get(), L"(memory)", pixels.data(), 16, 16, 64, GUID_WICPixelFormat32bppBGR,
               GUID_ContainerFormatJpeg, &option, &value);
    ULARGE_INTEGER end{};
    memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end);
    return end.QuadPart;
}

// Some JPEG encoders (Wine's) take the option bag and ignore "ImageQuality". Two tiny encodes at
// far-apart qualities tell, once per process.
bool jpegEncoderHonoursQuality(IWICImagingFactory2* factory)
{
    // The static is set on the first call only; later calls, even with another factory, get that
    // first answer. Equal sizes at 0.05 and 0.95 mean the quality was ignored, and an exception
    // counts as honouring, so WIC stays in use.
    static const bool honours = [factory] {
        std::vector<uint8_t> pixels(16 * 16 * 4);
        // A fixed seed gives the same varied bytes on every run, so the two encodes differ in size
        // whenever the quality takes effect.
        uint32_t seed = 12345;
        for (uint8_t& byte : pixels) {
            seed = seed * 1103515245 + 12345;
            byte = uint8_t(seed >> 16);
        }
        try {
            return encodedSize(factory, pixels, 0.05f) != encodedSize(factory, pixels, 0.95f);
        } catch (const std::exception&) {
            return true;
        }
    }();
    return honours;
}

// Called only for 4-byte BGR or BGRA rows; sizes of zero or past JpegEncoder::maxSide are refused
// before encoding.
void writeJpegStandIn(IWICStream* stream, const std::wstring& path, const void* pixels, uint32_t width, uint32_t height,
                      uint32_t pitch, float quality)
{
    const char* place = "Media::ImageService::saveToFile";
    if (width == 0 || height == 0 || width > JpegEncoder::maxSide || height > JpegEncoder::maxSide) {
        throw System::Exception::fromMessageFormat(place, "image size not supported.", L"%s\nwidth = %u, height = %u",
                                                   path.c_str(), width, height);
    }
    const std::vector<uint8_t> bytes =
        JpegEncoder::encode(static_cast<const uint8_t*>(pixels), width, height, pitch, quality);
    ULONG written = 0;
    check(stream->Write(bytes.data(), ULONG(bytes.size()), &written), "stream->Write", place, path);
    // A short write throws even when Write succeeded, so saveToFile deletes the partial file
    // instead of renaming it over the target.
    if (written != bytes.size()) {
        throw System::Exception::fromWin32Error(place, ERROR_WRITE_FAULT);
    }
}

} // namespace

// CoCreateInstance fails unless COM is initialized on the calling thread, and then the constructor
// throws.
ImageService::ImageService()
{
    const HRESULT result =
        ::CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_));
    if (FAILED(result)) {
        throw System::Exception::fromHResult("CoCreateInstance", "Media::ImageService::ImageService", result);
    }
}

ImageService::~ImageService() = default;

// Finds the instance made through System::Singleton and throws instead of creating one.
ImageService& ImageService::get()
{
    ImageService* service = System::Singleton<ImageService>::find();
    if (service == nullptr) {
        throw System::Exception::fromMessage("Media::ImageService::get", "singleton instance not created.");
    }
    return *service;
}

// The format is always R8G8B8A8_UNORM, the one loadFromFile produces. Open failures and size
// refusals throw, while an unconvertible pixel format returns false with the size filled in.
bool ImageService::canLoadFile(const std::wstring& path, DXGI_FORMAT* format, uint32_t* width, uint32_t* height) const
{
    const OpenedFrame opened = openFrame(factory_.Get(), path, "Media::ImageService::canLoadFile");
    *format = DXGI_FORMAT_R8G8B8A8_UNORM;
    *width = opened.width;
    *height = opened.height;
    return opened.convertible;
}

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::wstring& path) const
{
    const char* place = "Media::ImageService::loadFromFile";
    const OpenedFrame opened = openFrame(factory_.Get(), path, place);
    if (!opened.convertible) {
        throw System::Exception::fromMessage(place, "IWICFormatConverter can not convert.", System::wideToAnsi(path));
    }
    // create gives the default pitch for this size, and CopyPixels fills the whole buffer at that
    // pitch, pitch x height bytes.
    auto image = ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, opened.width, opened.height);
    check(opened.converter->Initialize(opened.frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone,
                                       nullptr, 0.0, WICBitmapPaletteTypeMedianCut),
          "converter->Initialize", place, path);
    check(opened.converter->CopyPixels(nullptr, image->pitch, image->pitch * image->height,
                                       static_cast<BYTE*>(image->pixels.data())),
          "converter->CopyPixels", place, path);
    return image;
}

void ImageService::saveToFile(const std::wstring& path, const void* pixels, uint32_t width, uint32_t height,
                              uint32_t pitch, const GUID& sourceFormat, const GUID& containerFormat, PROPBAG2* options,
                              VARIANT* values) const
{
    const char* place = "Media::ImageService::saveToFile";
    // Written beside the target and renamed over it, so that a failure leaves the old file.
    const std::wstring temporaryPath = System::AtomicFileWriter::findTemporaryPath(path);
    // The stream writes the temporary path, while error notes still name the target path.
    ComPtr<IWICStream> stream;
    check(factory_->CreateStream(&stream), "factory->CreateStream", place, path);
    check(stream->InitializeFromFilename(temporaryPath.c_str(), GENERIC_WRITE), "stream->InitializeFromFilename", place,
          path);
    try {
        // 4-byte BGR pixels with a quality go through our own writer where WIC would drop the quality.
        if (containerFormat == GUID_ContainerFormatJpeg && isQualityOption(options, values) &&
            (sourceFormat == GUID_WICPixelFormat32bppBGR || sourceFormat == GUID_WICPixelFormat32bppBGRA) &&
            !jpegEncoderHonoursQuality(factory_.Get())) {
            // values->fltVal is the quality WIC would have been given, from 0 to 1.
            writeJpegStandIn(stream.Get(), path, pixels, width, height, pitch, values->fltVal);
        } else {
            writeImage(factory_.Get(), stream.Get(), path, pixels, width, height, pitch, sourceFormat, containerFormat,
                       options, values);
        }
        // The stream holds the file open until it goes.
        stream.Reset();
        System::AtomicFileWriter::replaceFile(temporaryPath, path);
    } catch (...) {
        // On failure the stream is released first so that the temporary file can be deleted; the
        // target stays as it was and the exception passes on.
        stream.Reset();
        ::DeleteFileW(temporaryPath.c_str());
        throw;
    }
}

// The PNG must be a resource of type PNG in the executable itself, since the module handle is the
// process's; each failed step throws with the last error.
ID2D1Bitmap* ImageService::loadFromResource(int id, ID2D1RenderTarget* target) const
{
    const char* place = "Media::ImageService::loadFromResource";
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (info == nullptr) {
        throw System::Exception::fromLastError("FindResource", place);
    }
    HGLOBAL handle = ::LoadResource(module, info);
    if (handle == nullptr) {
        throw System::Exception::fromLastError("LoadResource", place);
    }
    void* bytes = ::LockResource(handle);
    if (bytes == nullptr) {
        throw System::Exception::fromLastError("LockResource", place);
    }
    const DWORD size = ::SizeofResource(module, info);
    if (size == 0) {
        throw System::Exception::fromLastError("SizeofResource", place);
    }

    return loadFromMemory(bytes, size, target);
}

ImageService::ConvertedFrame ImageService::convertFromMemory(const void* bytes, size_t size, uint32_t maxSide,
                                                             WICDecodeOptions cache, const char* place) const
{
    // This local check throws fromHResult without a path and hides the file-based check above.
    const auto check = [place](HRESULT result, const char* apiName) {
        if (FAILED(result)) {
            throw System::Exception::fromHResult(apiName, place, result);
        }
    };
    // An empty buffer, or one whose size does not fit the DWORD that InitializeFromMemory takes,
    // is refused.
    if (size == 0 || size > UINT32_MAX) {
        throw System::Exception::fromMessage(place, "invalid image.", "empty or too large");
    }
    ComPtr<IWICStream> stream;
    check(factory_->CreateStream(&stream), "factory->CreateStream");
    check(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), DWORD(size)),
          "stream->InitializeFromMemory");
    ComPtr<IWICBitmapDecoder> decoder;
    check(factory_->CreateDecoderFromStream(stream.Get(), nullptr, cache, &decoder),
          "factory->CreateDecoderFromStream");
    ComPtr<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, &frame), "decoder->GetFrame");
    ConvertedFrame converted;
    check(frame->GetSize(&converted.width, &converted.height), "frame->GetSize");
    // maxSide is the caller's bound on top of the shared limits; loadFromMemory passes UINT32_MAX,
    // so only the shared limits apply there.
    if (!isImageSizeAllowed(converted.width, converted.height) || converted.width > maxSide ||
        converted.height > maxSide) {
        throw System::Exception::fromMessage(place, "image too large.",
                                             std::to_string(converted.width) + "x" + std::to_string(converted.height));
    }
    check(factory_->CreateFormatConverter(&converted.converter), "factory->CreateFormatConverter");
    // Premultiplied BGRA is a format Direct2D bitmaps accept, and it is the byte layout of Pixels.
    check(converted.converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                          0.0, WICBitmapPaletteTypeMedianCut),
          "converter->Initialize");
    return converted;
}

// Unlike decodeFromMemory, no header check runs here first, and metadata is read at load. The
// caller owns the bitmap's reference and must Release it.
ID2D1Bitmap* ImageService::loadFromMemory(const void* bytes, size_t size, ID2D1RenderTarget* target) const
{
    const char* place = "Media::ImageService::loadFromMemory";
    const ConvertedFrame converted = convertFromMemory(bytes, size, UINT32_MAX, WICDecodeMetadataCacheOnLoad, place);
    ID2D1Bitmap* bitmap = nullptr;
    if (const HRESULT result = target->CreateBitmapFromWicBitmap(converted.converter.Get(), nullptr, &bitmap);
        FAILED(result)) {
        throw System::Exception::fromHResult("target->CreateBitmapFromWicBitmap", place, result);
    }
    return bitmap;
}

// The header is checked first, as for files, and metadata is read on demand. Each pixel is one
// uint32_t holding the premultiplied B, G, R, A bytes, and rows are packed at width x 4.
ImageService::Pixels ImageService::decodeFromMemory(const void* bytes, size_t size, uint32_t maxSide) const
{
    const char* place = "Media::ImageService::decodeFromMemory";
    if (size == 0 || size > UINT32_MAX) {
        throw System::Exception::fromMessage(place, "invalid image.", "empty or too large");
    }
    MemoryByteSource source(bytes, size);
    const PictureHeaderCheck header = checkPictureHeader(source);
    if (header.refusal != nullptr) {
        throw System::Exception::fromMessage(place, header.refusal,
                                             std::to_string(header.width) + "x" + std::to_string(header.height));
    }
    const ConvertedFrame converted = convertFromMemory(bytes, size, maxSide, WICDecodeMetadataCacheOnDemand, place);
    // The checked size is at most 1 GiB of pixels, so width x 4 and the byte count both fit a
    // UINT.
    Pixels decoded{converted.width, converted.height,
                   std::vector<uint32_t>(size_t(converted.width) * converted.height)};
    if (const HRESULT result =
            converted.converter->CopyPixels(nullptr, converted.width * 4, UINT(decoded.pixels.size() * 4),
                                            reinterpret_cast<BYTE*>(decoded.pixels.data()));
        FAILED(result)) {
        throw System::Exception::fromHResult("converter->CopyPixels", place, result);
    }
    return decoded;
}

// An empty bitmap in the same premultiplied BGRA format that convertFromMemory produces.
Microsoft::WRL::ComPtr<IWICBitmap> ImageService::createBitmap(uint32_t width, uint32_t height) const
{
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
    const HRESULT result =
        factory_->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap);
    if (FAILED(result)) {
        throw System::Exception::fromHResult("factory->CreateBitmap", "Media::ImageService::createBitmap", result);
    }
    return bitmap;
}

} // namespace Media
