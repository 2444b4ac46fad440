#include "media/PendingImageRead.h"

#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceConvert.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"
#include "system/ScopeExit.h"

#include <cstring>
#include <optional>

namespace Media {

namespace {

constexpr int formatRgba8 = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr int formatBgra8 = DXGI_FORMAT_B8G8R8A8_UNORM;
constexpr int formatBgrx8 = DXGI_FORMAT_B8G8R8X8_UNORM;
constexpr int formatYc48 = DXGI_FORMAT_R16G16B16A16_SNORM;
constexpr int formatYuy2 = DXGI_FORMAT_YUY2;
constexpr int formatHalf = DXGI_FORMAT_R16G16B16A16_FLOAT;

// The CPU conversion that stands for the conversion draw, or none (straight alpha divides).
std::optional<ByteRows> byteRowsFor(size_t shader, int drawnFormat)
{
    if (shader == Resource::ShaderList::OpaqueCopy) {
        return ByteRows::Opaque;
    }
    if (shader == Resource::ShaderList::PremultipliedClamp) {
        return drawnFormat == formatBgra8 ? ByteRows::PremultipliedBgra : ByteRows::PremultipliedRgba;
    }
    return std::nullopt;
}

} // namespace

PendingImageRead::PendingImageRead(RenderBuffer& frame, int targetFormat, bool straightAlpha, Frame use)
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
    const Gpu::Texture& source = converted.createShaderResourceView();
    const std::optional<ByteRows> byteRows = byteRowsFor(shader, drawnFormat);
    if (use == Frame::GivenUp && byteRows && frame.getFormat() == formatHalf &&
        service.context->prepareReadInPlace(frame.createShaderResourceView()) &&
        service.context->prepareReadInPlace(source)) {
        // Both stay out of the pool and untouched by the GPU until finish has converted the rows.
        byteRows_ = byteRows;
        frameRows_ = frame.takeTexture();
        frameHeld_ = true;
        mapped_ = converted.takeTexture();
        fence_ = std::make_unique<Gpu::SubmitFence>(*service.device, *service.context);
        return;
    }
    System::Singleton<Resource::ResourceService>::get().shaders.general(shader).draw(
        converted, frame.createShaderResourceView(), nullptr);
    if (service.context->prepareReadInPlace(source)) {
        mapped_ = converted.takeTexture();
    } else {
        staging_ = service.device->texturePool().acquireStaging(source.width(), source.height(), source.format());
        service.context->copyResource(*staging_, source);
    }
    fence_ = std::make_unique<Gpu::SubmitFence>(*service.device, *service.context);
}

PendingImageRead::~PendingImageRead() = default;

void PendingImageRead::waitForFrame()
{
    std::unique_lock lock(frameMutex_);
    frameReleased_.wait(lock, [this] { return !frameHeld_; });
}

std::shared_ptr<ImageBuffer> PendingImageRead::finish(Rows rows)
{
    if (done_) {
        return std::move(done_);
    }
    if (!staging_ && !mapped_) {
        throw System::Exception::fromMessage("Media::PendingImageRead::finish", "read already finished.");
    }
    // Also when the wait or the conversion throws: the frame is given back.
    const System::ScopeExit releaseFrame([this] {
        frameRows_.reset();
        {
            const std::lock_guard lock(frameMutex_);
            frameHeld_ = false;
        }
        frameReleased_.notify_all();
    });
    fence_->wait();
    if (frameRows_) {
        // The GPU is done with both, and they are ours alone: the converted texture's rows are
        // written where the GPU's draw would have put them.
        const Gpu::Texture::MappedRows from = frameRows_->mappedRows();
        const Gpu::Texture::MappedRows to = mapped_->mappedRows();
        readByteRows(from.data, from.rowPitch, mapped_->width(), mapped_->height(), *byteRows_,
                     const_cast<uint8_t*>(to.data), to.rowPitch);
    }
    Gpu::MappedTexture mapped;
    uint32_t width = 0;
    uint32_t height = 0;
    std::shared_ptr<const void> owner;
    if (mapped_) {
        // The GPU is done with it and nothing else has it: its rows need no lock.
        const Gpu::Texture::MappedRows texels = mapped_->mappedRows();
        mapped = {texels.data, texels.rowPitch};
        width = mapped_->width();
        height = mapped_->height();
        owner = std::shared_ptr<const Gpu::Texture>(std::move(mapped_));
    } else {
        Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
        {
            const Gpu::ContextLock lock(*service.context);
            // The copy has completed: the map waits for nothing.
            mapped = service.context->map(*staging_);
        }
        width = staging_->width();
        height = staging_->height();
        owner = std::shared_ptr<const Gpu::StagingTexture>(std::move(staging_));
    }
    auto image = std::make_shared<ImageBuffer>(imageFormat_);
    const uint64_t bytes = uint64_t(mapped.rowPitch) * height;
    // The rows stay put while the read-back texture is ours. Read in place, they must start and
    // end on the image's 32-byte units; else they are copied, without the lock, which the next
    // frame's drawing needs meanwhile.
    if (rows == Rows::InPlace && reinterpret_cast<uintptr_t>(mapped.data) % System::AlignedBuffer::alignment == 0 &&
        bytes % System::AlignedBuffer::alignment == 0 && bytes <= UINT32_MAX) {
        image->width = width;
        image->height = height;
        image->pitch = mapped.rowPitch;
        image->pixels =
            System::AlignedBuffer::borrow(const_cast<uint8_t*>(mapped.data), uint32_t(bytes), std::move(owner));
        return image;
    }
    image->allocate(width, height, mapped.rowPitch);
    std::memcpy(image->pixels.data(), mapped.data, size_t(bytes));
    return image;
}

} // namespace Media
