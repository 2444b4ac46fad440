#include "media/ImageBufferCapture.h"

#include "media/RenderBuffer.h"
#include "media/TextureReadBack.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"

#include <cstring>

namespace Media {

namespace {

const PixelShader& plainCopy()
{
    return Resource::ResourceService::Get().shaders.general(Resource::ShaderList::PlainCopy);
}

} // namespace

void ImageBufferCapture::capture(RenderBuffer& frame)
{
    if (!frame.hasTexture()) {
        throw System::Exception::fromMessage("Media::ImageBufferCapture::capture", "no texture.");
    }
    // The sample count is always 1 here, so the frame's own view is read.
    Gpu::Texture& source = frame.createShaderResourceView();
    RenderBuffer converted(DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0});
    converted.createTexture2D(frame.width, frame.height);
    Gpu::Texture& target = converted.createRenderTargetView();
    Direct3DService::Get().setRenderTarget(target);
    Direct3DService::Get().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, &source);
    Direct3DService::Get().drawQuad(*plainCopy().get(), Resource::ResourceService::Get().rasterizerStates.get(0),
                                    nullptr, nullptr);
    Direct3DService::Get().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    Direct3DService::Get().context->setRenderTarget(nullptr);
    readTexture(Direct3DService::Get(), target, [&](const Gpu::MappedTexture& rows) {
        const std::lock_guard lock(mutex);
        image.allocate(frame.width, frame.height, rows.rowPitch);
        std::memcpy(image.pixels.data(), rows.data, size_t(rows.rowPitch) * frame.height);
    });
}

void ImageBufferCapture::read(const std::function<void(const ImageBuffer& image)>& use) const
{
    const std::lock_guard lock(mutex);
    use(image);
}

} // namespace Media
