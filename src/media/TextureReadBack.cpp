#include "media/TextureReadBack.h"

#include "gpu/Device.h"
#include "gpu/TexturePool.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"

#include <cstring>

namespace Media {

void readTexture(Direct3DService& service, const Gpu::Texture& texture,
                 const std::function<void(const Gpu::MappedTexture& rows)>& use)
{
    const Gpu::PooledStaging staging =
        service.device->texturePool().acquireStaging(texture.width(), texture.height(), texture.format());
    service.context->copyResource(*staging, texture);
    // The context waits for the copy and throws when the device fails; the rows are then valid.
    use(service.context->map(*staging));
}

std::shared_ptr<ImageBuffer> readTextureImage(Direct3DService& service, const Gpu::Texture& texture)
{
    auto image = std::make_shared<ImageBuffer>(static_cast<DXGI_FORMAT>(texture.format()));
    readTexture(service, texture, [&](const Gpu::MappedTexture& rows) {
        image->allocate(texture.width(), texture.height(), rows.rowPitch);
        // One block: the image takes the staging pitch.
        std::memcpy(image->pixels.data(), rows.data, size_t(rows.rowPitch) * texture.height());
    });
    return image;
}

} // namespace Media
