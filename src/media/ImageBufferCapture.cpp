/*
 * Reads a rendered frame back to the CPU as 8-bit RGBA. Pending's constructor draws the frame into
 * a new RGBA render target, through the resize shader when fittedSize shrinks it, copies that
 * target into a pooled staging texture and places a fence after the copy. finish waits on the
 * fence, maps the staging texture under the context lock and copies its rows into a fresh
 * ImageBuffer. capture runs both steps at once, keep stores the result under the mutex, and read
 * and share hand it out from there.
 */
#include "media/ImageBufferCapture.h"

#include "gpu/ContextLock.h"
#include "gpu/Device.h"
#include "media/RenderBuffer.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Media {

namespace {

// Index into the sampler states of the one sampler bound for the resize pass; the plain copy binds
// none.
constexpr size_t captureLinearClampSampler = 1;

const PixelShader& captureShader(Resource::ShaderList::General which)
{
    return System::Singleton<Resource::ResourceService>::get().shaders.general(which);
}

} // namespace

// Worked example: 1920x1080 into a 640x640 box gives scale min(0.333, 0.593) = 0.333, so 640 x
// 360. The smaller ratio is taken so that both sides fit. The 1e-6 keeps a product such as
// 640.0000001 from rounding up to 641, and the clamp keeps each side at least 1 and never above
// the source.
void ImageBufferCapture::fittedSize(uint32_t width, uint32_t height, uint32_t fitWidth, uint32_t fitHeight,
                                    uint32_t& outWidth, uint32_t& outHeight)
{
    outWidth = width;
    outHeight = height;
    // A zero box, a zero frame or a frame that already fits keeps its size: frames are only ever
    // shrunk, never enlarged.
    if (fitWidth == 0 || fitHeight == 0 || width == 0 || height == 0 || (width <= fitWidth && height <= fitHeight)) {
        return;
    }
    const double scale = std::min(double(fitWidth) / width, double(fitHeight) / height);
    outWidth = static_cast<uint32_t>(std::clamp(std::ceil(width * scale - 1e-6), 1.0, double(width)));
    outHeight = static_cast<uint32_t>(std::clamp(std::ceil(height * scale - 1e-6), 1.0, double(height)));
}

// The frame's full size is kept in frameWidth_ and frameHeight_ even when the read-back is
// smaller, and a frame without a texture throws before any GPU work.
ImageBufferCapture::Pending::Pending(RenderBuffer& frame, uint32_t fitWidth, uint32_t fitHeight)
    : frameWidth_(frame.width), frameHeight_(frame.height)
{
    if (!frame.hasTexture()) {
        throw System::Exception::fromMessage("Media::ImageBufferCapture::capture", "no texture.");
    }
    uint32_t width = 0;
    uint32_t height = 0;
    fittedSize(frame.width, frame.height, fitWidth, fitHeight, width, height);
    Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // The sample count is always 1 here, so the frame's own view is read.
    Gpu::Texture& source = frame.createShaderResourceView();
    RenderBuffer converted(DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0});
    converted.createTexture2D(width, height);
    Gpu::Texture& target = converted.createRenderTargetView();
    service.setRenderTarget(target);
    service.context->setShaderResource(Gpu::ShaderStage::Pixel, 0, &source);
    // Same size: a plain copy pass. Smaller: the resize shader gets the frame-to-target ratio in
    // the shared constants (3 and 3 for 1920x1080 read back at 640x360) and samples through the
    // sampler above.
    if (width == frame.width && height == frame.height) {
        service.drawQuad(*captureShader(Resource::ShaderList::PlainCopy).get(), resources.rasterizerStates.get(0),
                         nullptr, nullptr);
    } else {
        const float inverseRatio[4] = {float(frame.width) / float(width), float(frame.height) / float(height), 0, 0};
        resources.shaders.setSharedConstants(inverseRatio);
        service.bindSampler0(resources.samplerStates.get(captureLinearClampSampler));
        service.drawQuad(*captureShader(Resource::ShaderList::Resize).get(), resources.rasterizerStates.get(0), nullptr,
                         nullptr);
    }
    // Slot 0 and the render target are unbound after the draw, so neither stays bound for later
    // passes.
    service.context->setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    service.context->setRenderTarget(nullptr);
    // The staging texture matches the read-back size and the target's format, so copyResource
    // copies it whole.
    staging_ = service.device->texturePool().acquireStaging(width, height, target.format());
    service.context->copyResource(*staging_, target);
    fence_ = std::make_unique<Gpu::SubmitFence>(*service.device, *service.context);
}

ImageBufferCapture::Pending::~Pending() = default;

ImageBufferCapture::Frame ImageBufferCapture::Pending::finish()
{
    // A second finish throws, because the first one resets staging_.
    if (!staging_) {
        throw System::Exception::fromMessage("Media::ImageBufferCapture::Pending::finish", "read already finished.");
    }
    fence_->wait();
    Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    const Gpu::ContextLock lock(*service.context);
    // The copy has completed: the map waits for nothing.
    const Gpu::MappedTexture rows = service.context->map(*staging_);
    auto image = std::make_shared<ImageBuffer>(DXGI_FORMAT_R8G8B8A8_UNORM);
    // The image takes the staging row pitch, which can be wider than width x 4, so the whole
    // mapped block goes over in one memcpy instead of row by row.
    image->allocate(staging_->width(), staging_->height(), rows.rowPitch);
    std::memcpy(image->pixels.data(), rows.data, size_t(rows.rowPitch) * staging_->height());
    staging_.reset();
    return {std::move(image), frameWidth_, frameHeight_};
}

// Both steps run on the calling thread, so this blocks until the GPU has drawn and copied the
// frame.
void ImageBufferCapture::capture(RenderBuffer& frame, uint32_t fitWidth, uint32_t fitHeight)
{
    Pending pending(frame, fitWidth, fitHeight);
    keep(pending.finish());
}

void ImageBufferCapture::keep(Frame frame)
{
    // The previous Frame is replaced, not written into; a caller still holding its image from
    // share keeps that image.
    const std::lock_guard lock(mutex);
    frame_ = std::move(frame);
}

void ImageBufferCapture::read(const std::function<void(const ImageBuffer& image)>& use) const
{
    const std::lock_guard lock(mutex);
    // Before the first capture, use gets a static image of width and height 0 instead of a null
    // reference.
    static const ImageBuffer empty{DXGI_FORMAT_R8G8B8A8_UNORM};
    use(frame_.image ? *frame_.image : empty);
}

// A copy of the Frame, so the caller shares ownership of the image.
ImageBufferCapture::Frame ImageBufferCapture::share() const
{
    const std::lock_guard lock(mutex);
    return frame_;
}

} // namespace Media
