/*
 * Wraps a GPU pixel shader and draws it as a full quad. loadFromMemory or compileFromMemory
 * creates the shader and picks the draw function from the shader's quad kind. drawOn binds the
 * constant buffer, the target, an optional viewport and up to two sources. It then calls that draw
 * function and unbinds the sources and the target. The draw overloads only turn buffers into views
 * for drawOn. A shader must be loaded before any draw.
 */
#include "media/PixelShader.h"

#include "gpu/Context.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"

#include <cassert>
#include <vector>

namespace Media {

PixelShader::PixelShader(Direct3DService& service) : service(&service) {}

PixelShader::PixelShader() : PixelShader(System::Singleton<Media::Direct3DService>::get()) {}

void PixelShader::loadFromMemory(const uint32_t* code, size_t words)
{
    // The old shader and its draw go first. If creating the new shader throws, the object is left
    // with no shader and an empty draw rather than the old one.
    shader.reset();
    drawFunction = [](PixelShader*, const Gpu::BlendState*, const float*) {};
    shader = std::make_unique<Gpu::PixelShader>(*service->device, std::vector<uint32_t>(code, code + words));
    initializeDrawFunction();
}

void PixelShader::compileFromMemory(const char* sourceName, const char* sourceText, const char* entryPoint)
{
    // The source is compiled for ps_5_0 and the code words are handed to loadFromMemory.
    const std::vector<uint32_t> code = ShaderCompile::compileFromMemory(sourceName, sourceText, entryPoint, "ps_5_0");
    loadFromMemory(code.data(), code.size());
}

void PixelShader::initializeDrawFunction()
{
    // The signature was reflected once at load; 3D shaders (other inputs) keep the empty draw
    // and are drawn with vertex lists.
    if (shader->quadKind() == Gpu::QuadKind::None) {
        // Shaders of QuadKind::None keep the empty draw, so drawOn does nothing for them while
        // drawBound throws.
        return;
    }
    drawFunction = [](PixelShader* self, const Gpu::BlendState* blend, const float* blendFactor) {
        Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
        // A null blend falls back to blend state 4 of the resource service. The rasterizer state
        // is always 0.
        const Gpu::BlendState* state = blend != nullptr ? blend : resources.blendStates.get(4);
        self->service->drawQuad(*self->shader, resources.rasterizerStates.get(0), state, blendFactor);
    };
}

void PixelShader::drawOn(Gpu::Texture& target, const Gpu::Texture* source0, const Gpu::Texture* source1,
                         const Gpu::Buffer* constants, const Gpu::BlendState* blend, const float* blendFactor,
                         const Gpu::Viewport* area)
{
    // The check is only an assert. Release builds dereference a null shader here.
    assert(shader != nullptr);
    Gpu::Context& context = *service->context;
    // With null constants, slot 0 keeps whatever buffer an earlier draw bound.
    if (constants != nullptr) {
        context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, constants);
    }
    service->setRenderTarget(target);
    // Without an area, the viewport is whatever setRenderTarget or earlier calls left.
    if (area != nullptr) {
        context.setViewport(*area);
    }
    if (source0 != nullptr) {
        context.setShaderResource(Gpu::ShaderStage::Pixel, 0, source0);
    }
    if (source1 != nullptr) {
        context.setShaderResource(Gpu::ShaderStage::Pixel, 1, source1);
    }
    drawFunction(this, blend, blendFactor);
    // The target may be the next pass's source: leave neither bound.
    if (source0 != nullptr) {
        context.setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    }
    if (source1 != nullptr) {
        context.setShaderResource(Gpu::ShaderStage::Pixel, 1, nullptr);
    }
    // The target is unbound through the context, not through the service that bound it.
    context.setRenderTarget(nullptr);
}

void PixelShader::drawBound(const Gpu::BlendState* blend, const float* blendFactor)
{
    // drawBound expects the caller to have bound the target and sources. It fails loudly where
    // drawOn would silently draw nothing.
    if (shader == nullptr || shader->quadKind() == Gpu::QuadKind::None) {
        throw System::Exception::fromMessage("Media::PixelShader::drawBound", "pixel shader has no draw function.");
    }
    drawFunction(this, blend, blendFactor);
}

// No source: the shader sees only its constants.
void PixelShader::draw(ResourceBuffer& target, const Gpu::Buffer* constants, const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), nullptr, nullptr, constants, blend, nullptr);
}

void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants,
                       const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, constants, blend, nullptr);
}

void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants,
                       const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, constants, blend, nullptr);
}

// The only overload that passes a blend factor. It passes no constants.
void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source, const Gpu::BlendState* blend,
                       const float* blendFactor)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, nullptr, blend, blendFactor);
}

void PixelShader::drawArea(ResourceBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants,
                           const Gpu::BlendState* blend, const Gpu::Viewport& area)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, constants, blend, nullptr,
           &area);
}

void PixelShader::drawArea(RenderBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants,
                           const Gpu::BlendState* blend, const Gpu::Viewport& area)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, constants, blend, nullptr,
           &area);
}

// Two sources drawn into an area of the target only.
void PixelShader::drawArea(RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
                           const Gpu::BlendState* blend, const Gpu::Viewport& area)
{
    drawOn(target.createRenderTargetView(), &source0.createShaderResourceView(), &source1.createShaderResourceView(),
           nullptr, blend, nullptr, &area);
}

void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source, const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, nullptr, blend, nullptr);
}

void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, nullptr, nullptr, nullptr);
}

void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
                       const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), &source0.createShaderResourceView(), &source1.createShaderResourceView(),
           nullptr, blend, nullptr);
}

void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
                       const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), &source0.createShaderResourceView(), &source1.createShaderResourceView(),
           nullptr, blend, nullptr);
}

// Takes a texture view directly for a source that no buffer holds.
void PixelShader::draw(RenderBuffer& target, const Gpu::Texture& sourceView, const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), &sourceView, nullptr, nullptr, blend, nullptr);
}

void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source0, const Gpu::Texture& source1View,
                       const Gpu::BlendState* blend)
{
    drawOn(target.createRenderTargetView(), &source0.createShaderResourceView(), &source1View, nullptr, blend, nullptr);
}

void PixelShader::draw(ResourceBuffer& target, RenderBuffer& source)
{
    drawOn(target.createRenderTargetView(), &source.createShaderResourceView(), nullptr, nullptr, nullptr, nullptr);
}

// Raw views with no constants and the default blend state.
void PixelShader::draw(Gpu::Texture& targetView, const Gpu::Texture& sourceView)
{
    drawOn(targetView, &sourceView, nullptr, nullptr, nullptr, nullptr);
}

} // namespace Media
