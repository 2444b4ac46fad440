#pragma once

#include "gpu/Buffer.h"
#include "gpu/Shader.h"
#include "gpu/State.h"
#include "gpu/Texture.h"
#include "media/ShaderCompile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace Gpu {
struct Viewport;
}

namespace Media {

class Direct3DService;
class RenderBuffer;
class ResourceBuffer;

// A pixel shader with the full-target quad draw its input signature asks for, chosen once at
// load. Loaded on any thread; drawn on the render threads through the service's binding cache.
class PixelShader : public ShaderBase, public ShaderCompile {
public:
    using DrawFunction = std::function<void(PixelShader*, const Gpu::BlendState*, const float* blendFactor)>;

    explicit PixelShader(Direct3DService& service);
    PixelShader();

    // SPIR-V words of a built-in shader.
    void loadFromMemory(const uint32_t* code, size_t words);
    template <size_t N> void loadFromMemory(const uint32_t (&code)[N]) { loadFromMemory(code, N); }
    // ps_5_0 HLSL text; the compiler's message becomes the exception's note.
    void compileFromMemory(const char* sourceName, const char* sourceText, const char* entryPoint);

    // Null until loaded.
    const Gpu::PixelShader* get() const { return shader.get(); }

    // The quad over the target and resources the caller bound; throws when the input signature
    // has no full-target quad.
    void drawBound(const Gpu::BlendState* blend, const float* blendFactor = nullptr);
    // Target, sources at t0/t1, constants at b0 and a blend state (null: blending off). The
    // constant buffer stays bound; sources and target are unbound afterwards.
    void draw(ResourceBuffer& target, const Gpu::Buffer* constants, const Gpu::BlendState* blend);
    void draw(ResourceBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants,
              const Gpu::BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants, const Gpu::BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source, const Gpu::BlendState* blend, const float* blendFactor);
    void draw(ResourceBuffer& target, ResourceBuffer& source, const Gpu::BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source);
    void draw(ResourceBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1, const Gpu::BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1, const Gpu::BlendState* blend);
    void draw(RenderBuffer& target, const Gpu::Texture& sourceView, const Gpu::BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source0, const Gpu::Texture& source1View,
              const Gpu::BlendState* blend);
    void draw(ResourceBuffer& target, RenderBuffer& source);
    // Between views, blending off: for images of either kind.
    void draw(Gpu::Texture& targetView, const Gpu::Texture& sourceView);
    // As draw, over the rectangle area of the target only, for shaders that read by SV_Position (a
    // texture coordinate would span the rectangle): the rest of the target is left alone.
    void drawArea(ResourceBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants,
                  const Gpu::BlendState* blend, const Gpu::Viewport& area);
    void drawArea(RenderBuffer& target, ResourceBuffer& source, const Gpu::Buffer* constants,
                  const Gpu::BlendState* blend, const Gpu::Viewport& area);
    void drawArea(RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1, const Gpu::BlendState* blend,
                  const Gpu::Viewport& area);

private:
    void initializeDrawFunction();
    void drawOn(Gpu::Texture& target, const Gpu::Texture* source0, const Gpu::Texture* source1,
                const Gpu::Buffer* constants, const Gpu::BlendState* blend, const float* blendFactor,
                const Gpu::Viewport* area = nullptr);

    Direct3DService* service;
    std::unique_ptr<Gpu::PixelShader> shader;
    DrawFunction drawFunction = [](PixelShader*, const Gpu::BlendState*, const float*) {};
};

} // namespace Media
