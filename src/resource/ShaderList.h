#pragma once

#include "gpu/Buffer.h"
#include "media/ComputeShader.h"
#include "media/GpuBuffers.h"
#include "media/PixelShader.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Media {
class Direct3DService;
}

namespace Resource {

// The shared shaders every pass draws with and the shared 16-byte constant buffer. Made at
// start-up with the resource service; drawn with on the render threads, where the shared
// constants serve one thread at a time.
class ShaderList {
public:
    // The general pixel shaders, by their fixed index.
    enum General : size_t {
        YuvToRgb,
        RgbToYuv,
        PlainCopy,
        SolidColor,
        OpaqueWhite,
        OffsetCopy,
        ClampedOffsetCopy,
        TwoTextureCopy,
        AlphaTint,
        AlphaMultiply,
        OffsetAlphaMultiply,
        SampledCopy,
        Premultiply,
        Unpremultiply,
        OpaqueCopy,
        PremultipliedClamp,
        SaturatingCopy,
        HorizontalShrink,
        VerticalShrink,
        Resize,
        BrightPass,
        ExponentialCurve,
        LogarithmicCurve,
        TransitionMask,
        BlendMode,
        BlendModeOffset,
        GeneralCount
    };
    // The one-pixel compute shaders of the script pixel functions.
    enum Compute : size_t { PutPixel, CopyPixel, CopyPixelBetween, ComputeCount };

    explicit ShaderList(Media::Direct3DService& service);
    ShaderList(const ShaderList&) = delete;
    ShaderList& operator=(const ShaderList&) = delete;

    Media::PixelShader& general(size_t index) { return *generalShaders.at(index); }
    Media::ComputeShader& compute(size_t index) { return *computeShaders.at(index); }

    // Writes the 16 bytes into the shared constant buffer and binds it at pixel slot 0.
    void setSharedConstants(const void* bytes);
    const Gpu::Buffer& sharedConstantBuffer() const { return *sharedBuffer; }

    // The dynamic 4-vertex strips of single quads placed in 3D: 28-byte and 40-byte vertices.
    Media::VertexBufferCommon& dynamicQuad() { return quad; }
    Media::VertexBufferCommon& dynamicNormalQuad() { return normalQuad; }

private:
    Media::Direct3DService& service;
    std::array<std::unique_ptr<Media::PixelShader>, GeneralCount> generalShaders;
    std::array<std::unique_ptr<Media::ComputeShader>, ComputeCount> computeShaders;
    std::array<uint8_t, 16> sharedConstants{};
    std::unique_ptr<Gpu::Buffer> sharedBuffer;
    Media::VertexBufferCommon quad{4, 28, Gpu::Topology::TriangleStrip};
    Media::VertexBufferCommon normalQuad{4, 40, Gpu::Topology::TriangleStrip};
};

} // namespace Resource
