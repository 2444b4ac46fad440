#include "media/PendingImageRead.h"

#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceConvert.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"

#include <cstring>

namespace Media {

namespace {

constexpr int formatRgba8 = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr int formatBgra8 = DXGI_FORMAT_B8G8R8A8_UNORM;
constexpr int formatBgrx8 = DXGI_FORMAT_B8G8R8X8_UNORM;
constexpr int formatYc48 = DXGI_FORMAT_R16G16B16A16_SNORM;
constexpr int formatYuy2 = DXGI_FORMAT_YUY2;

} // namespace

PendingImageRead::PendingImageRead(RenderBuffer& frame, int targetFormat, bool straightAlpha)
{
    constexpr const char* place = "Media::PendingImageRead::PendingImageRead";
    if (!frame.hasTexture()) {
        throw System::Exception::fromMessage(place, "no texture.");
    }
    if (targetFormat == formatYuy2 || targetFormat == formatYc48) {
        done_ = std::make_shared<ImageBuffer>(DXGI_FORMAT(targetFormat));
        ResourceConvert().convert(*done_, frame, targetFormat);
        return;
    }
    size_t shader = Resource::ShaderList::PlainCopy;
    int drawnFormat = targetFormat;
    if (targetFormat == formatRgba8 || targetFormat == formatBgra8) {
        shader = straightAlpha ? Resource::ShaderList::Unpremultiply : Resource::ShaderList::PremultipliedClamp;
    } else if (targetFormat == formatBgrx8) {
        // Drawn opaque into BGRA, whose bytes are the BGRX ones: the rows need no pass that sets
        // the fourth byte, as a BGRX read-back would make.
        shader = Resource::ShaderList::OpaqueCopy;
        drawnFormat = formatBgra8;
    }
    imageFormat_ = DXGI_FORMAT(targetFormat);
    Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    RenderBuffer converted(drawnFormat, {1, 0});
    converted.createTexture2D(frame.width, frame.height);
    // The conversion writes every texel: no fill of the target first.
    service.context->discardResource(converted.createRenderTargetView());
    System::Singleton<Resource::ResourceService>::get().shaders.general(shader).draw(
        converted, frame.createShaderResourceView(), nullptr);
    const Gpu::Texture& source = converted.createShaderResourceView();
    staging_ = service.device->texturePool().acquireStaging(source.width(), source.height(), source.format());
    service.context->copyResource(*staging_, source);
    fence_ = std::make_unique<Gpu::SubmitFence>(*service.device, *service.context);
}

PendingImageRead::~PendingImageRead() = default;

std::shared_ptr<ImageBuffer> PendingImageRead::finish()
{
    if (done_) {
        return std::move(done_);
    }
    if (!staging_) {
        throw System::Exception::fromMessage("Media::PendingImageRead::finish", "read already finished.");
    }
    fence_->wait();
    Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    Gpu::MappedTexture rows;
    {
        const Gpu::ContextLock lock(*service.context);
        // The copy has completed: the map waits for nothing.
        rows = service.context->map(*staging_);
    }
    // The rows stay put while the read-back texture is ours: they are copied without the lock,
    // which the next frame's drawing needs meanwhile.
    auto image = std::make_shared<ImageBuffer>(imageFormat_);
    image->allocate(staging_->width(), staging_->height(), rows.rowPitch);
    std::memcpy(image->pixels.data(), rows.data, size_t(rows.rowPitch) * staging_->height());
    staging_.reset();
    return image;
}

} // namespace Media
