/*
 * Manages the GPU texture behind an image buffer, made in a given format with its size clamped to
 * maxSize, from an ImageBuffer directly or through ResourceConvert, or from RGBA pixels. A buffer
 * made by share reads another buffer's texture through shared. The write paths (getTexture,
 * render-target and unordered-access views, copies into it) call own first, which gives the buffer
 * a texture of its own holding a copy of the source. Bind flags are chosen per format, and pooled
 * texture creation is wrapped so failures carry the caller's location.
 */
#include "media/ResourceBuffer.h"

#include "gpu/Context.h"
#include "gpu/Device.h"
#include "media/ImageBuffer.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceConvert.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <dxgiformat.h>

#include <algorithm>
#include <cassert>

namespace Media {

namespace {

// YUY2 images are stored as the packed G8R8_G8B8 format (see createFromImageBuffer).
constexpr int formatYuy2 = DXGI_FORMAT_YUY2;
constexpr int formatPackedYuy2 = DXGI_FORMAT_G8R8_G8B8_UNORM;
constexpr int bufferR32Float = DXGI_FORMAT_R32_FLOAT;
constexpr int bufferR32G32Float = DXGI_FORMAT_R32G32_FLOAT;
constexpr int bufferR32G32B32A32Float = DXGI_FORMAT_R32G32B32A32_FLOAT;
constexpr int formatRgba8 = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr int formatBgra8 = DXGI_FORMAT_B8G8R8A8_UNORM;

Gpu::Format toGpu(int format)
{
    return static_cast<Gpu::Format>(format);
}

uint32_t clampSize(uint32_t size)
{
    // Negative sizes passed as unsigned land here too.
    return std::min(size, ResourceBuffer::maxSize);
}

} // namespace

// The device's pixel and mask formats and the three float formats can also be rendered to and
// written as unordered access; any other format is shader input only.
uint32_t resourceBufferBindFlags(const Direct3DService& service, int format)
{
    if (format == service.pixelFormat || format == service.maskFormat || format == bufferR32Float ||
        format == bufferR32G32Float || format == bufferR32G32B32A32Float) {
        return Gpu::BindShaderResource | Gpu::BindRenderTarget | Gpu::BindUnorderedAccess;
    }
    return Gpu::BindShaderResource;
}

// With initial data the pool creates a texture filled from it; without, it acquires one. Either
// failure is rethrown with the caller's location.
Gpu::PooledTexture createTexture(Direct3DService& service, const Gpu::TextureDesc& desc, const void* initialData,
                                 uint32_t rowPitch, const char* place)
{
    try {
        Gpu::TexturePool& pool = service.device->texturePool();
        return initialData != nullptr ? pool.create(desc, initialData, rowPitch) : pool.acquire(desc);
    } catch (const System::Exception& e) {
        throw System::Exception::fromMessage(place, "Direct3D.device->CreateTexture2D() failed.", e.what());
    }
}

ResourceBuffer::ResourceBuffer(uint32_t width, uint32_t height)
    : ResourceBuffer(width, height, System::Singleton<Media::Direct3DService>::get().pixelFormat)
{
}

// With a zero width or height no texture is made and the size is not set here.
ResourceBuffer::ResourceBuffer(uint32_t width, uint32_t height, int format) : format(format)
{
    if (width != 0 && height != 0) {
        this->width = clampSize(width);
        this->height = clampSize(height);
        createTexture2D();
    }
}

ResourceBuffer::~ResourceBuffer()
{
    release();
}

// When the image already has the buffer's default format it is uploaded as is; otherwise
// ResourceConvert converts it into this buffer.
ResourceBuffer::ResourceBuffer(const ImageBuffer& image, const int yuvSetting[2]) : ResourceBuffer()
{
    if (int(image.format) == format) {
        createFromImageBuffer(image);
    } else {
        ResourceConvert().convert(image, *this, yuvSetting);
    }
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::create(uint32_t width, uint32_t height, int format)
{
    return std::make_unique<ResourceBuffer>(width, height, format);
}

// The size is copied in any case, but the source is kept only when it has a texture; otherwise the
// new buffer has a size and no texture.
std::unique_ptr<ResourceBuffer> ResourceBuffer::share(std::shared_ptr<const ResourceBuffer> source)
{
    auto buffer = std::make_unique<ResourceBuffer>(0, 0, source->format);
    buffer->width = source->width;
    buffer->height = source->height;
    if (source->current() != nullptr) {
        buffer->shared = std::move(source);
    }
    return buffer;
}

// shared is moved into a local first: createTexture2D resets shared, and the local keeps the
// source alive until its texture has been copied.
void ResourceBuffer::own()
{
    if (shared == nullptr) {
        return;
    }
    const std::shared_ptr<const ResourceBuffer> source = std::move(shared);
    createTexture2D();
    System::Singleton<Media::Direct3DService>::get().context->copyResource(*texture, *source->current());
}

Gpu::Texture* ResourceBuffer::getTexture()
{
    own();
    return texture.get();
}

void ResourceBuffer::createFromImageBuffer(const ImageBuffer& image)
{
    constexpr const char* place = "Media::ResourceBuffer::createFromImageBuffer";
    const int imageFormat = image.format == formatYuy2 ? formatPackedYuy2 : int(image.format);
    const Gpu::FormatInfo* info = Gpu::findFormat(toGpu(imageFormat));
    if (info == nullptr) {
        throw System::Exception::fromMessageFormat(place, "invalid pixel format.", L"dxgi format = %d",
                                                   int(image.format));
    }
    // The rows are read with the image's pitch: it must cover a row and the pixels every row.
    const uint64_t rowBytes = Gpu::callerRowPitch(toGpu(imageFormat), image.width);
    if (image.pitch < rowBytes || uint64_t(image.pitch) * image.height > image.pixels.size()) {
        throw System::Exception::fromMessageFormat(place, "invalid image buffer.",
                                                   L"width = %u, height = %u, pitch = %u, size = %u", image.width,
                                                   image.height, image.pitch, image.pixels.size());
    }
    // The old texture goes before the new format and size are recorded.
    release();
    format = imageFormat;
    width = image.width;
    height = image.height;
    Gpu::Context& context = *System::Singleton<Media::Direct3DService>::get().context;
    // Which upload path is taken depends on whether this thread holds the GPU context's lock.
    if (context.lockedByThisThread()) {
        // Under the GPU lock (a movie's frame on the object worker) the rows go straight into
        // upload memory and from there into a kept texture.
        createTexture2D();
        context.updateTexture(*texture, image.pixels.data(), image.pitch);
    } else {
        createTexture2D(image.pixels.data(), image.pitch);
    }
}

void ResourceBuffer::createTexture2D(const void* initialData, uint32_t rowPitch)
{
    // Dropping shared makes this texture the buffer's own.
    shared.reset();
    texture.reset();
    texture = createTexture(System::Singleton<Media::Direct3DService>::get(),
                            {width, height, toGpu(format),
                             resourceBufferBindFlags(System::Singleton<Media::Direct3DService>::get(), format)},
                            initialData, rowPitch, "Media::ResourceBuffer::createTexture2D");
}

// Existence and bind flags are checked on the texture the buffer reads, possibly the shared one.
// Binds other than shader resource then switch to an owned copy of the same format, so the flags
// still hold.
Gpu::Texture& ResourceBuffer::view(uint32_t bind, const char* call, const char* place)
{
    Gpu::Texture* viewed = current();
    if (viewed == nullptr) {
        throw System::Exception::fromMessage(place, call, "no texture");
    }
    if ((viewed->desc().bind & bind) == 0) {
        throw System::Exception::fromMessageFormat(place, call, L"dxgi format = %d has no such view", format);
    }
    if (bind != Gpu::BindShaderResource) {
        own();
        viewed = texture.get();
    }
    return *viewed;
}

Gpu::Texture& ResourceBuffer::createShaderResourceView()
{
    return view(Gpu::BindShaderResource, "Direct3D.device->CreateShaderResourceView() failed.",
                "Media::ResourceBuffer::createShaderResourceView");
}

Gpu::Texture& ResourceBuffer::createRenderTargetView()
{
    return view(Gpu::BindRenderTarget, "Direct3D.device->CreateRenderTargetView() failed.",
                "Media::ResourceBuffer::createRenderTargetView");
}

Gpu::Texture& ResourceBuffer::createUnorderedAccessView()
{
    return view(Gpu::BindUnorderedAccess, "Direct3D.device->CreateUnorderedAccessView() failed.",
                "Media::ResourceBuffer::createUnorderedAccessView");
}

void ResourceBuffer::release()
{
    // The device keeps the image alive until the GPU work that uses it has finished.
    shared.reset();
    texture.reset();
}

// A buffer still sharing gets a fresh texture of its own instead of going through own.
void ResourceBuffer::clear(const float rgba[4])
{
    if (shared != nullptr) {
        // Every texel is written: no copy of the source first.
        createTexture2D();
    }
    System::Singleton<Media::Direct3DService>::get().context->clearRenderTarget(createRenderTargetView(), rgba);
}

void ResourceBuffer::discard()
{
    System::Singleton<Media::Direct3DService>::get().context->discardResource(*getTexture());
}

void ResourceBuffer::upload(const void* pixels)
{
    System::Singleton<Media::Direct3DService>::get().context->updateTexture(*getTexture(), pixels, 0);
}

// Copies the region to the destination's top left; w and h must fit the destination.
void ResourceBuffer::copyRegion(const ResourceBuffer& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    constexpr const char* place = "Media::ResourceBuffer::copyRegion";
    if (w == 0 || h == 0) {
        return;
    }
    // In 64 bits: x + w must not wrap around to a small value that passes.
    const uint64_t right = uint64_t(x) + w;
    const uint64_t bottom = uint64_t(y) + h;
    if (source.current() == nullptr || current() == nullptr || right > source.width || bottom > source.height ||
        w > width || h > height) {
        throw System::Exception::fromMessageFormat(place, "invalid copy region.",
                                                   L"region (%u, %u) %u x %u, source %u x %u, destination %u x %u", x,
                                                   y, w, h, source.width, source.height, width, height);
    }
    // Formats must match exactly.
    if (source.format != format) {
        throw System::Exception::fromMessageFormat(place, "invalid pixel format.",
                                                   L"source dxgi format = %d, destination dxgi format = %d",
                                                   source.format, format);
    }
    own();
    System::Singleton<Media::Direct3DService>::get().context->copyRegion(*texture, 0, 0, *source.current(),
                                                                         {x, y, uint32_t(right), uint32_t(bottom)});
}

// Out-of-range or missing textures are skipped silently, and the copy is clipped. With destination
// width 100, x = 90 and source width 30, ten columns are copied.
void ResourceBuffer::placeCopy(const ResourceBuffer& source, uint32_t x, uint32_t y)
{
    if (source.current() == nullptr || current() == nullptr || x >= width || y >= height) {
        return;
    }
    own();
    const Gpu::Box part{0, 0, std::min(source.width, width - x), std::min(source.height, height - y)};
    System::Singleton<Media::Direct3DService>::get().context->copyRegion(*texture, x, y, *source.current(), part);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::clone() const
{
    // The copy keeps the format: a copy between formats of other sizes would leave it blank.
    auto copy = std::make_unique<ResourceBuffer>(width, height, format);
    if (current() != nullptr) {
        System::Singleton<Media::Direct3DService>::get().context->copyResource(*copy->texture, *current());
    }
    return copy;
}

// A positive offset moves the source right or down on the canvas; a negative one crops it from the
// left or top. Source 100 x 80, canvas 50 x 50, offset (-10, 20): columns 10 to 60 and rows 0 to
// 30 land at (0, 20).
std::unique_ptr<ResourceBuffer> ResourceBuffer::createResizedCanvas(uint32_t width, uint32_t height, int offsetX,
                                                                    int offsetY) const
{
    auto canvas = std::make_unique<ResourceBuffer>(width, height, format);
    if (canvas->texture == nullptr) {
        return canvas;
    }
    // A fresh texture reads as zero; the clear states it and keeps formats without alpha right.
    constexpr float transparent[4] = {0, 0, 0, 0};
    System::Singleton<Media::Direct3DService>::get().context->clearRenderTarget(*canvas->texture, transparent);
    if (current() == nullptr) {
        return canvas;
    }
    const int64_t left = offsetX < 0 ? -int64_t(offsetX) : 0;
    const int64_t top = offsetY < 0 ? -int64_t(offsetY) : 0;
    const int64_t right = std::min<int64_t>(this->width, int64_t(canvas->width) + left);
    const int64_t bottom = std::min<int64_t>(this->height, int64_t(canvas->height) + top);
    const int64_t destinationX = std::max(offsetX, 0);
    const int64_t destinationY = std::max(offsetY, 0);
    if (destinationX >= canvas->width || destinationY >= canvas->height || right <= left || bottom <= top) {
        return canvas;
    }
    // The part that would run past the canvas's right or bottom edge is cut off.
    const int64_t copyRight = std::min(right, left + int64_t(canvas->width) - destinationX);
    const int64_t copyBottom = std::min(bottom, top + int64_t(canvas->height) - destinationY);
    System::Singleton<Media::Direct3DService>::get().context->copyRegion(
        *canvas->texture, uint32_t(destinationX), uint32_t(destinationY), *current(),
        {uint32_t(left), uint32_t(top), uint32_t(copyRight), uint32_t(copyBottom)});
    return canvas;
}

// Only for a buffer without a size yet, and only with RGBA8 or BGRA8 pixels; the row pitch is left
// to the pool (0).
void ResourceBuffer::copyFromRGBA(int format, const void* pixels, uint32_t width, uint32_t height)
{
    constexpr const char* place = "Media::ResourceBuffer::copyFromRGBA";
    if (this->width != 0 || this->height != 0) {
        throw System::Exception::fromMessage(place, "already allocated resource buffer.");
    }
    if (format != formatRgba8 && format != formatBgra8) {
        throw System::Exception::fromMessage(place, "invalid pixel format.");
    }
    assert(pixels != nullptr);
    // The size is set only with a texture: a refused size leaves the buffer empty for a retry.
    texture = createTexture(System::Singleton<Media::Direct3DService>::get(),
                            {width, height, toGpu(format),
                             resourceBufferBindFlags(System::Singleton<Media::Direct3DService>::get(), format)},
                            pixels, 0, "Media::ResourceBuffer::createTexture2D");
    this->format = format;
    this->width = width;
    this->height = height;
}

// The surface draws with the default edges, as drawn.
std::unique_ptr<RenderTargetDirect3D> ResourceBuffer::getSurface()
{
    return std::make_unique<RenderTargetDirect3D>(*this);
}

} // namespace Media
