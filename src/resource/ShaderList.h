#pragma once

#include "gpu/Buffer.h"
#include "media/ComputeShader.h"
#include "media/GpuBuffers.h"
#include "media/PixelShader.h"
#include "media/SampleBox.h"
#include "media/VertexShader.h"
#include "resource/ObjectConstants.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace Media {
class Direct3DService;
}

namespace Resource {

// The shared shaders every pass draws with, the shared 16-byte constant buffer and the constant
// blocks of the 3D object passes. Made at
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
        ResizeSingle,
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
    // The pixel shaders of the 3D object group, by their fixed index.
    enum Object : size_t {
        TexturedObject,
        TexturedDepth,
        TexturedNormal,
        LightPass,
        TransparencyResolve,
        ColoredObject,
        ColoredDepth,
        ColoredNormal,
        TexturedShadow,
        ColoredShadow,
        // The plain textured pass specialised to one sample, or a box of 2 x 2 to 4 x 4 samples.
        TexturedSingle,
        TexturedBox2,
        TexturedBox3,
        TexturedBox4,
        // The same for the normal blend mode, left to the blend state.
        TexturedOver,
        TexturedSingleOver,
        TexturedBox2Over,
        TexturedBox3Over,
        TexturedBox4Over,
        ObjectCount
    };
    // The vertex shaders of the 3D object group.
    enum ObjectVertex : size_t {
        TexturedVertex,
        TexturedDepthVertex,
        TexturedNormalVertex,
        ColoredVertex,
        ColoredDepthVertex,
        ColoredNormalVertex,
        LightVertex,
        TexturedShadowVertex,
        ColoredShadowVertex,
        ObjectVertexCount
    };

    explicit ShaderList(Media::Direct3DService& service);
    ShaderList(const ShaderList&) = delete;
    ShaderList& operator=(const ShaderList&) = delete;

    // The plain textured pixel stage for draws whose every pixel takes the box: a specialised one
    // for one sample and square boxes up to 4 x 4, the general one otherwise; for blend mode 0
    // (normal) the ones without the other modes' formulas.
    static Object texturedPlain(const std::optional<Media::SampleBox>& box, int blend);

    Media::PixelShader& general(size_t index) { return *generalShaders.at(index); }
    Media::ComputeShader& compute(size_t index) { return *computeShaders.at(index); }
    Media::PixelShader& object(size_t index) { return *objectShaders.at(index); }
    Media::VertexShader& objectVertex(size_t index) { return *objectVertexShaders.at(index); }

    // Writes the 16 bytes into the shared constant buffer and binds it at pixel slot 0.
    void setSharedConstants(const void* bytes);
    const Gpu::Buffer& sharedConstantBuffer() const { return *sharedBuffer; }

    // Writes the object block and binds it at slot 0 of the vertex and pixel stages.
    void setObjectConstants(const ObjectConstants& constants);
    const ObjectConstants& objectConstants() const { return objectValues; }
    // Writes the light-view block and binds it at vertex slot 1 (the shadow passes).
    void setLightViewConstants(const LightViewConstants& constants);

    // The dynamic 4-vertex strips of single quads placed in 3D: 28-byte and 40-byte vertices.
    Media::VertexBufferCommon& dynamicQuad() { return quad; }
    Media::VertexBufferCommon& dynamicNormalQuad() { return normalQuad; }

private:
    Media::Direct3DService& service;
    std::array<std::unique_ptr<Media::PixelShader>, GeneralCount> generalShaders;
    std::array<std::unique_ptr<Media::ComputeShader>, ComputeCount> computeShaders;
    std::array<std::unique_ptr<Media::PixelShader>, ObjectCount> objectShaders;
    std::array<std::unique_ptr<Media::VertexShader>, ObjectVertexCount> objectVertexShaders;
    std::array<uint8_t, 16> sharedConstants{};
    std::unique_ptr<Gpu::Buffer> sharedBuffer;
    ObjectConstants objectValues{};
    std::unique_ptr<Gpu::Buffer> objectBuffer;
    LightViewConstants lightViewValues{};
    std::unique_ptr<Gpu::Buffer> lightViewBuffer;
    Media::VertexBufferCommon quad{4, 28, Gpu::Topology::TriangleStrip};
    Media::VertexBufferCommon normalQuad{4, 40, Gpu::Topology::TriangleStrip};
};

} // namespace Resource
