/*
 * Keeps one render target texture with companion buffers made on demand at the target's current
 * size, and copies, converts or reads its picture back. createTexture2D makes or replaces the
 * texture. The view accessors return that same texture after checking its bind flags. Companions
 * and shadow maps are cleared once when made and are dropped by release, not by a resize.
 * Read-backs map the texture through the Direct3D service.
 */
#include "media/RenderBuffer.h"

#include "media/ImageBuffer.h"
#include "media/PendingImageRead.h"
#include "media/PixelShader.h"
#include "media/TextureReadBack.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"

#include <dxgiformat.h>

#include <cstring>

namespace Media {

namespace {

// Pixel formats as plain ints, so they compare directly with the format field and pass to
// ResourceBuffer::create.
constexpr int formatR32Float = DXGI_FORMAT_R32_FLOAT;
constexpr int formatR32G32Float = DXGI_FORMAT_R32G32_FLOAT;
constexpr int formatR16G16B16A16Float = DXGI_FORMAT_R16G16B16A16_FLOAT;
constexpr int bufferRgba8 = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr int bufferBgra8 = DXGI_FORMAT_B8G8R8A8_UNORM;

Media::PixelShader& sharedShader(size_t index)
{
    return System::Singleton<Resource::ResourceService>::get().shaders.general(index);
}

} // namespace

RenderBuffer::RenderBuffer()
    : RenderBuffer(System::Singleton<Media::Direct3DService>::get().pixelFormat,
                   System::Singleton<Media::Direct3DService>::get().sampleDesc)
{
}

RenderBuffer::RenderBuffer(int format, SampleDesc sampleDesc) : format(format), sampleDesc(sampleDesc) {}

RenderBuffer::~RenderBuffer()
{
    release();
}

void RenderBuffer::createTexture2D(uint32_t width, uint32_t height)
{
    constexpr const char* place = "Media::RenderBuffer::createTexture2D";
    // An existing texture of equal size is kept, so its contents and the companion buffers stay
    // untouched.
    if (texture != nullptr && width == this->width && height == this->height) {
        return;
    }
    // The old texture is dropped and the size zeroed before anything can throw, so a failure below
    // leaves no texture and a size of 0.
    texture.reset();
    this->width = 0;
    this->height = 0;
    if (sampleDesc.count != 1) {
        // The device has single-sampled textures only; the renderer always asks for one sample.
        throw System::Exception::fromMessageFormat(place, "Direct3D.device->CreateTexture2D() failed.",
                                                   L"sample count = %u not supported", sampleDesc.count);
    }
    // Unordered access is added only for the service's own pixel format; a buffer of any other
    // format later fails createUnorderedAccessView with the "no such view" message.
    uint32_t bind = Gpu::BindRenderTarget | Gpu::BindShaderResource;
    if (format == System::Singleton<Media::Direct3DService>::get().pixelFormat) {
        bind |= Gpu::BindUnorderedAccess;
    }
    texture = createTexture(System::Singleton<Media::Direct3DService>::get(),
                            {width, height, static_cast<Gpu::Format>(format), bind}, nullptr, 0, place);
    // The size is kept only with a texture, so a refused size is tried again on the next call.
    this->width = width;
    this->height = height;
}

// No view object is made: the texture itself serves every kind of view whose bind flag it carries,
// and the error names the call a caller would expect to fail.
Gpu::Texture& RenderBuffer::view(uint32_t bind, const char* call, const char* place)
{
    if (texture == nullptr) {
        throw System::Exception::fromMessage(place, call, "no texture");
    }
    if ((texture->desc().bind & bind) == 0) {
        throw System::Exception::fromMessageFormat(place, call, L"dxgi format = %d has no such view", format);
    }
    return *texture;
}

Gpu::Texture& RenderBuffer::createRenderTargetView()
{
    return view(Gpu::BindRenderTarget, "Direct3D.device->CreateRenderTargetView() failed.",
                "Media::RenderBuffer::createRenderTargetView");
}

void RenderBuffer::clear(const float rgba[4])
{
    System::Singleton<Media::Direct3DService>::get().context->clearRenderTarget(createRenderTargetView(), rgba);
}

Gpu::Texture& RenderBuffer::createShaderResourceView()
{
    return view(Gpu::BindShaderResource, "Direct3D.device->CreateShaderResourceView() failed.",
                "Media::RenderBuffer::createShaderResourceView");
}

Gpu::Texture& RenderBuffer::createUnorderedAccessView()
{
    return view(Gpu::BindUnorderedAccess, "Direct3D.device->CreateUnorderedAccessView() failed.",
                "Media::RenderBuffer::createUnorderedAccessView");
}

// After the move the texture is null and the size 0, so the next createTexture2D makes a fresh
// texture; the companion buffers stay.
Gpu::PooledTexture RenderBuffer::takeTexture()
{
    width = 0;
    height = 0;
    return std::move(texture);
}

// Companions are sized when first requested and createTexture2D leaves them alone, so release is
// what lets them be remade at a new size.
void RenderBuffer::release()
{
    texture.reset();
    width = 0;
    height = 0;
    shadowBuffers.clear();
    lights.clear();
    depthBuffer.reset();
    transparentBuffer.reset();
    transparentDepthBuffer.reset();
    normalBuffer.reset();
    normalTransparentBuffer.reset();
}

// Makes the buffer only while the slot is empty, at the current width and height, and clears it
// just then; later calls return it with whatever was drawn into it. throughUnorderedAccess picks a
// float UAV clear over a render target clear.
ResourceBuffer& RenderBuffer::companion(std::unique_ptr<ResourceBuffer>& buffer, int bufferFormat,
                                        const float clearValue[4], bool throughUnorderedAccess)
{
    if (buffer == nullptr) {
        auto made = ResourceBuffer::create(width, height, bufferFormat);
        if (throughUnorderedAccess) {
            System::Singleton<Media::Direct3DService>::get().context->clearUnorderedAccessViewFloat(
                made->createUnorderedAccessView(), clearValue);
        } else {
            made->clear(clearValue);
        }
        buffer = std::move(made);
    }
    return *buffer;
}

ResourceBuffer& RenderBuffer::getDepthBuffer()
{
    constexpr float zero[4] = {0, 0, 0, 0};
    return companion(depthBuffer, formatR32Float, zero, true);
}

ResourceBuffer& RenderBuffer::getTransparentBuffer()
{
    constexpr float zero[4] = {0, 0, 0, 0};
    return companion(transparentBuffer, format, zero, false);
}

ResourceBuffer& RenderBuffer::getTransparentDepthBuffer()
{
    constexpr float zero[4] = {0, 0, 0, 0};
    return companion(transparentDepthBuffer, formatR32Float, zero, true);
}

ResourceBuffer& RenderBuffer::getNormalBuffer()
{
    // Cleared to (0, 0, 0, -1) rather than zero, so a pixel no pass has written holds a w of -1.
    constexpr float noNormal[4] = {0, 0, 0, -1};
    return companion(normalBuffer, formatR16G16B16A16Float, noNormal, false);
}

ResourceBuffer& RenderBuffer::getNormalTransparentBuffer()
{
    constexpr float noNormal[4] = {0, 0, 0, -1};
    return companion(normalTransparentBuffer, formatR16G16B16A16Float, noNormal, false);
}

ResourceBuffer& RenderBuffer::getShadowBuffer(int index)
{
    // No slot is added here; an index below 0 or at or past shadowBuffers.size() throws.
    if (index < 0 || size_t(index) >= shadowBuffers.size()) {
        throw System::Exception::fromMessage("Media::RenderBuffer::getShadowBuffer", "invalid vector subscript");
    }
    std::unique_ptr<ResourceBuffer>& slot = shadowBuffers[size_t(index)];
    if (slot == nullptr) {
        // Shadow maps are square at the service's shadowBufferSize, not the target's size: with
        // 1024 each is 1024 by 1024 in two float channels, cleared to 1 through unordered access.
        const uint32_t size = uint32_t(System::Singleton<Media::Direct3DService>::get().shadowBufferSize);
        auto made = ResourceBuffer::create(size, size, formatR32G32Float);
        constexpr float farthest[4] = {1, 1, 1, 1};
        System::Singleton<Media::Direct3DService>::get().context->clearUnorderedAccessViewFloat(
            made->createUnorderedAccessView(), farthest);
        slot = std::move(made);
    }
    return *slot;
}

std::unique_ptr<ResourceBuffer> RenderBuffer::createResourceBuffer(bool copy)
{
    // The new buffer takes the target's current size; with no texture it is returned without any
    // draw or copy.
    auto buffer = std::make_unique<ResourceBuffer>(width, height);
    if (texture == nullptr) {
        return buffer;
    }
    // Fetched first: it is the destination of copyResource, and its check throws before any work
    // if the buffer cannot be rendered to.
    Gpu::Texture& target = buffer->createRenderTargetView();
    if (!copy) {
        sharedShader(Resource::ShaderList::OpaqueCopy).draw(*buffer, *this);
    } else if (format == buffer->getFormat()) {
        // Equal formats allow a plain resource copy with no shader pass.
        System::Singleton<Media::Direct3DService>::get().context->copyResource(target, *texture);
    } else {
        // A copy between formats would leave the buffer blank; the draw converts instead.
        sharedShader(Resource::ShaderList::PlainCopy).draw(*buffer, *this);
    }
    return buffer;
}

std::shared_ptr<ImageBuffer> RenderBuffer::readImageBuffer()
{
    if (texture == nullptr) {
        throw System::Exception::fromMessage("Media::RenderBuffer::readImageBuffer", "no texture.");
    }
    return readTextureImage(System::Singleton<Media::Direct3DService>::get(), *texture);
}

std::shared_ptr<ImageBuffer> RenderBuffer::readYuy2ImageBuffer()
{
    constexpr const char* place = "Media::RenderBuffer::readYuy2ImageBuffer";
    if (texture == nullptr) {
        throw System::Exception::fromMessage(place, "no texture.");
    }
    if (format != bufferRgba8) {
        throw System::Exception::fromMessage(place, "invalid pixel format.");
    }
    // The YUY2 image takes the target's size; packYuy2 reads each mapped row at the texture's row
    // pitch.
    auto image = ImageBuffer::create(DXGI_FORMAT_YUY2, width, height);
    readTexture(System::Singleton<Media::Direct3DService>::get(), *texture,
                [&](const Gpu::MappedTexture& rows) { image->packYuy2(rows.data, width, height, rows.rowPitch); });
    return image;
}

std::shared_ptr<ImageBuffer> RenderBuffer::createImageBuffer(int targetFormat, bool straightAlpha)
{
    // The conversion and read-back are done by PendingImageRead, which this call starts and
    // finishes at once.
    return PendingImageRead(*this, targetFormat, straightAlpha).finish();
}

void RenderBuffer::copyToRGBA(void* destination)
{
    constexpr const char* place = "Media::RenderBuffer::copyToRGBA";
    if (format != bufferRgba8 && format != bufferBgra8) {
        throw System::Exception::fromMessage(place, "invalid pixel format.");
    }
    if (texture == nullptr) {
        throw System::Exception::fromMessage(place, "no texture.");
    }
    // The mapped rows may be longer than width x 4 bytes, so each row is copied alone: at width
    // 100 each copy is 400 bytes, and a row pitch of 512 skips 112 bytes per row. destination must
    // hold width x height x 4 bytes.
    readTexture(System::Singleton<Media::Direct3DService>::get(), *texture, [&](const Gpu::MappedTexture& rows) {
        const size_t rowBytes = size_t(width) * 4;
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(static_cast<uint8_t*>(destination) + y * rowBytes, rows.data + size_t(y) * rows.rowPitch,
                        rowBytes);
        }
    });
}

} // namespace Media
