#pragma once

#include "gpu/VulkanApi.h"

#include <cstdint>

namespace Gpu {

// Texture and vertex formats by their DXGI numbers, the numbers the settings and callers use.
enum class Format : int {
    Unknown = 0,
    R32G32B32A32_UINT = 3,
    R32G32B32A32_FLOAT = 2,
    R32G32B32A32_SINT = 4,
    R32G32B32_FLOAT = 6,
    R32G32B32_UINT = 7,
    R32G32B32_SINT = 8,
    R16G16B16A16_FLOAT = 10,
    R16G16B16A16_UNORM = 11,
    R16G16B16A16_SNORM = 13,
    R32G32_FLOAT = 16,
    R32G32_UINT = 17,
    R32G32_SINT = 18,
    R8G8B8A8_UNORM = 28,
    R32_FLOAT = 41,
    R32_UINT = 42,
    R32_SINT = 43,
    A8_UNORM = 65,
    G8R8_G8B8_UNORM = 69,
    B8G8R8A8_UNORM = 87,
    B8G8R8X8_UNORM = 88,
};

// How a format without a direct Vulkan equivalent is stored.
enum class FormatEmulation {
    None,
    // A8: stored as RGBA8 and read through a (0, 0, 0, a) swizzle; read-back keeps the alpha byte.
    AlphaOnly,
    // BGRX: stored as BGRA and read with alpha 1; read-back sets the X byte to 255.
    OpaqueAlpha,
    // G8R8_G8B8 (packed YUY2): stored unpacked as RGBA8 (Cb, Y, Cr, 1) per pixel.
    PackedPair,
};

struct FormatInfo {
    Format format;
    const char* name;
    VkFormat vkFormat;
    // Bytes per pixel of the caller's layout; for the packed pair, bytes per two pixels / 2.
    uint32_t bytesPerPixel;
    // Bytes per pixel as stored on the GPU.
    uint32_t storedBytesPerPixel;
    FormatEmulation emulation;
};

// Null for a format the layer does not know.
const FormatInfo* findFormat(Format format);
const FormatInfo& formatInfo(Format format);
bool isKnownFormat(int dxgiFormat);

// Row size in the caller's layout (tight, as the layer's staging textures keep rows).
uint32_t callerRowPitch(Format format, uint32_t width);

} // namespace Gpu
