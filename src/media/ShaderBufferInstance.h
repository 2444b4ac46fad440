#pragma once

#include <cstdint>
#include <memory>

namespace Gpu {
class Texture;
}

namespace Media {

class RenderBuffer;
class ResourceBuffer;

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

class ShaderResourceBuffer final : public ShaderBufferInstance {
public:
    explicit ShaderResourceBuffer(ResourceBuffer& buffer);
    // A cache entry: the share keeps it alive when the cache drops it during the call.
    explicit ShaderResourceBuffer(std::shared_ptr<ResourceBuffer> shared);
    ~ShaderResourceBuffer() override;

    void setRenderTarget() override;
    Gpu::Texture& getRenderTargetView() override;
    Gpu::Texture& getShaderResourceView() override;
    Gpu::Texture& getUnorderedAccessView() override;
    std::unique_ptr<ResourceBuffer> createCopy() override;
    uint32_t getWidth() const override;
    uint32_t getHeight() const override;

private:
    std::shared_ptr<ResourceBuffer> shared_;
    ResourceBuffer& buffer_;
};

class ShaderRenderBuffer final : public ShaderBufferInstance {
public:
    explicit ShaderRenderBuffer(RenderBuffer& buffer);
    ~ShaderRenderBuffer() override;

    void setRenderTarget() override;
    Gpu::Texture& getRenderTargetView() override;
    Gpu::Texture& getShaderResourceView() override;
    Gpu::Texture& getUnorderedAccessView() override;
    std::unique_ptr<ResourceBuffer> createCopy() override;
    uint32_t getWidth() const override;
    uint32_t getHeight() const override;

private:
    RenderBuffer& buffer_;
};

} // namespace Media
