#pragma once

#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"

#include <cstdint>
#include <memory>

namespace Media {

// One GPU image that a script function binds by name: the object image, a temporary cache entry
// or the frame. It owns only the copy it makes for a shader that reads the image it also writes;
// the image belongs to the script instance, the cache or the render context. Lives for one
// script call on the render thread.
class ShaderBufferInstance {
public:
    virtual ~ShaderBufferInstance();
    ShaderBufferInstance(const ShaderBufferInstance&) = delete;
    ShaderBufferInstance& operator=(const ShaderBufferInstance&) = delete;

    // Binds the image as the render target with a viewport covering it.
    virtual void setRenderTarget() = 0;
    virtual Gpu::Texture& getRenderTargetView() = 0;
    virtual Gpu::Texture& getShaderResourceView() = 0;
    virtual Gpu::Texture& getUnorderedAccessView() = 0;
    // A copy of the image as it is now, kept (replacing an older one) while the image is written.
    Gpu::Texture& getCopyShaderResourceView();
    // An exact copy in the pixel format, resolved when the image is multisampled.
    virtual std::unique_ptr<ResourceBuffer> createCopy() = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    // The wrapped image: tells two wrappers of one image apart from two images.
    const void* getBuffer() const { return buffer_; }

protected:
    explicit ShaderBufferInstance(const void* buffer);

private:
    const void* buffer_;
    std::unique_ptr<ResourceBuffer> temporaryCopy_;
};

// The operations both kinds of image answer alike, through their views of the same names.
template <class Buffer> class ShaderBufferOver : public ShaderBufferInstance {
public:
    explicit ShaderBufferOver(Buffer& buffer) : ShaderBufferInstance(&buffer), buffer_(buffer) {}

    void setRenderTarget() override
    {
        System::Singleton<Media::Direct3DService>::get().setRenderTarget(buffer_.createRenderTargetView());
    }
    Gpu::Texture& getRenderTargetView() override { return buffer_.createRenderTargetView(); }
    Gpu::Texture& getShaderResourceView() override { return buffer_.createShaderResourceView(); }
    Gpu::Texture& getUnorderedAccessView() override { return buffer_.createUnorderedAccessView(); }
    uint32_t getWidth() const override { return buffer_.width; }
    uint32_t getHeight() const override { return buffer_.height; }

protected:
    Buffer& buffer_;
};

class ShaderResourceBuffer final : public ShaderBufferOver<ResourceBuffer> {
public:
    explicit ShaderResourceBuffer(ResourceBuffer& buffer);
    // A cache entry: the share keeps it alive when the cache drops it during the call.
    explicit ShaderResourceBuffer(std::shared_ptr<ResourceBuffer> shared);
    ~ShaderResourceBuffer() override;

    std::unique_ptr<ResourceBuffer> createCopy() override;

private:
    std::shared_ptr<ResourceBuffer> shared_;
};

class ShaderRenderBuffer final : public ShaderBufferOver<RenderBuffer> {
public:
    explicit ShaderRenderBuffer(RenderBuffer& buffer);
    ~ShaderRenderBuffer() override;

    std::unique_ptr<ResourceBuffer> createCopy() override;
};

} // namespace Media
