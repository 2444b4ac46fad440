#pragma once

#include "gpu/VulkanHandle.h"

#include <cstdint>

namespace Gpu {

class Device;

// Blend factors and operations by their Direct3D meaning.
enum class Blend : uint8_t {
    Zero,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
    SrcAlphaSat,
    BlendFactor,
    InvBlendFactor,
    Src1Color,
    InvSrc1Color,
    Src1Alpha,
    InvSrc1Alpha,
};

enum class BlendOp : uint8_t { Add, Subtract, RevSubtract, Min, Max };

// Render target 0 only; zero-filled so that it can be a pipeline key.
struct BlendDesc {
    uint8_t enable = 0;
    Blend srcColor = Blend::One;
    Blend destColor = Blend::Zero;
    BlendOp colorOp = BlendOp::Add;
    Blend srcAlpha = Blend::One;
    Blend destAlpha = Blend::Zero;
    BlendOp alphaOp = BlendOp::Add;
    uint8_t writeMask = 0xf;
};
static_assert(sizeof(BlendDesc) == 8);

enum class Topology : uint32_t { TriangleList = 4, TriangleStrip = 5 };

enum class FillMode : uint8_t { Solid, Wireframe };
enum class CullMode : uint8_t { None, Front, Back };

// Front faces are clockwise unless frontCounterClockwise; depth clipping is always on.
struct RasterizerDesc {
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::Back;
    uint8_t frontCounterClockwise = 0;
    uint8_t reserved = 0;
};
static_assert(sizeof(RasterizerDesc) == 4);

enum class Filter : uint8_t { Point, Linear };
enum class AddressMode : uint8_t { Wrap, Mirror, Clamp, Border };

// Level 0 only, no anisotropy; the border colour is transparent black, opaque black or opaque white.
struct SamplerDesc {
    Filter filter = Filter::Linear;
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    AddressMode addressW = AddressMode::Clamp;
    float borderColor[4] = {0, 0, 0, 0};
};

class BlendState {
public:
    explicit BlendState(const BlendDesc& desc) : description(desc) {}
    const BlendDesc& desc() const { return description; }
    bool usesBlendFactor() const;

private:
    BlendDesc description;
};

class RasterizerState {
public:
    explicit RasterizerState(const RasterizerDesc& desc) : description(desc) {}
    const RasterizerDesc& desc() const { return description; }

private:
    RasterizerDesc description;
};

// Owns one VkSampler.
class SamplerState {
public:
    SamplerState(Device& device, const SamplerDesc& desc);
    const SamplerDesc& desc() const { return description; }
    VkSampler handle() const { return sampler.get(); }

private:
    SamplerDesc description;
    SamplerHandle sampler;
};

VkBlendFactor toVulkan(Blend blend);
VkBlendOp toVulkan(BlendOp op);

} // namespace Gpu
