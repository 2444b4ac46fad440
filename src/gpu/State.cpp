/*
 * Maps the layer's Direct3D-style blend and sampler settings onto Vulkan values. SamplerState is
 * the only one that creates a Vulkan object here; BlendState and RasterizerState just keep their
 * descriptions.
 */
#include "gpu/State.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"
#include "system/Exception.h"

namespace Gpu {

namespace {

// The four address modes map one to one. The return after the switch covers values outside the
// enumeration.
VkSamplerAddressMode toVulkan(AddressMode mode)
{
    switch (mode) {
    case AddressMode::Wrap:
        return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::Mirror:
        return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::Clamp:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::Border:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

// Vulkan samplers take a border colour from a fixed set, so only its three float colours are
// accepted. Any other colour, such as (1, 0, 0, 1), throws with its four components in the note.
VkBorderColor toVulkanBorder(const float (&color)[4])
{
    if (color[0] == 0 && color[1] == 0 && color[2] == 0 && color[3] == 0) {
        return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    }
    if (color[0] == 0 && color[1] == 0 && color[2] == 0 && color[3] == 1) {
        return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    }
    if (color[0] == 1 && color[1] == 1 && color[2] == 1 && color[3] == 1) {
        return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    }
    throw System::Exception::fromMessageFormat("Gpu::SamplerState::SamplerState", "unsupported border colour.",
                                               L"(%g, %g, %g, %g)", color[0], color[1], color[2], color[3]);
}

} // namespace

// The blend constant matters only when blending is on and one of the four factors reads it. A
// disabled state that names BlendFactor reports false.
bool BlendState::usesBlendFactor() const
{
    const auto isFactor = [](Blend b) { return b == Blend::BlendFactor || b == Blend::InvBlendFactor; };
    return description.enable && (isFactor(description.srcColor) || isFactor(description.destColor) ||
                                  isFactor(description.srcAlpha) || isFactor(description.destAlpha));
}

// One choice of point or linear applies to magnification, minification and the mip mode. minLod
// and maxLod of 0 confine sampling to level 0. An unsupported border colour throws before any
// Vulkan call.
SamplerState::SamplerState(Device& device, const SamplerDesc& desc) : description(desc)
{
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    const VkFilter filter = desc.filter == Filter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.magFilter = filter;
    info.minFilter = filter;
    info.mipmapMode = desc.filter == Filter::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = toVulkan(desc.addressU);
    info.addressModeV = toVulkan(desc.addressV);
    info.addressModeW = toVulkan(desc.addressW);
    info.minLod = 0;
    info.maxLod = 0;
    info.borderColor = toVulkanBorder(desc.borderColor);
    VkSampler handle = VK_NULL_HANDLE;
    checkVk(device.api().vkCreateSampler(device.handle(), &info, nullptr, &handle), "vkCreateSampler",
            "Gpu::SamplerState::SamplerState");
    sampler = SamplerHandle(&device.api(), device.handle(), handle);
}

VkBlendFactor toVulkan(Blend blend)
{
    switch (blend) {
    case Blend::Zero:
        return VK_BLEND_FACTOR_ZERO;
    case Blend::One:
        return VK_BLEND_FACTOR_ONE;
    case Blend::SrcColor:
        return VK_BLEND_FACTOR_SRC_COLOR;
    case Blend::InvSrcColor:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
        return VK_BLEND_FACTOR_SRC_ALPHA;
    case Blend::InvSrcAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
        return VK_BLEND_FACTOR_DST_ALPHA;
    case Blend::InvDestAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor:
        return VK_BLEND_FACTOR_DST_COLOR;
    case Blend::InvDestColor:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat:
        return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case Blend::BlendFactor:
        // Used as an alpha factor, CONSTANT_COLOR takes the constant's alpha, so one Vulkan factor
        // serves Direct3D's blend factor for both colour and alpha.
        return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case Blend::InvBlendFactor:
        return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case Blend::Src1Color:
        return VK_BLEND_FACTOR_SRC1_COLOR;
    case Blend::InvSrc1Color:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case Blend::Src1Alpha:
        return VK_BLEND_FACTOR_SRC1_ALPHA;
    case Blend::InvSrc1Alpha:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    }
    // Reached only for values outside the enumeration.
    return VK_BLEND_FACTOR_ZERO;
}

VkBlendOp toVulkan(BlendOp op)
{
    switch (op) {
    case BlendOp::Add:
        return VK_BLEND_OP_ADD;
    case BlendOp::Subtract:
        return VK_BLEND_OP_SUBTRACT;
    case BlendOp::RevSubtract:
        return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOp::Min:
        return VK_BLEND_OP_MIN;
    case BlendOp::Max:
        return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

} // namespace Gpu
