/*
 * Maps each supported texture format, numbered as in DXGI, to a Vulkan format, two byte counts per
 * pixel and an emulation kind. Lookups and row-pitch answers all come from that one table. Formats
 * without a direct match are stored in a wider Vulkan format: A8_UNORM and G8R8_G8B8_UNORM in
 * R8G8B8A8, and B8G8R8X8_UNORM in B8G8R8A8 with OpaqueAlpha emulation.
 */
#include "gpu/Format.h"

#include "system/Exception.h"

namespace Gpu {

namespace {

// The two byte counts differ only in the AlphaOnly and PackedPair rows: A8_UNORM has 1 and 4, and
// G8R8_G8B8_UNORM has 2 and 4, both stored as R8G8B8A8. The OpaqueAlpha row keeps 4 and 4.
constexpr FormatInfo formats[] = {
    {Format::R32G32B32A32_UINT, "DXGI_FORMAT_R32G32B32A32_UINT", VK_FORMAT_R32G32B32A32_UINT, 16, 16,
     FormatEmulation::None},
    {Format::R32G32B32A32_FLOAT, "DXGI_FORMAT_R32G32B32A32_FLOAT", VK_FORMAT_R32G32B32A32_SFLOAT, 16, 16,
     FormatEmulation::None},
    {Format::R32G32B32A32_SINT, "DXGI_FORMAT_R32G32B32A32_SINT", VK_FORMAT_R32G32B32A32_SINT, 16, 16,
     FormatEmulation::None},
    {Format::R32G32B32_FLOAT, "DXGI_FORMAT_R32G32B32_FLOAT", VK_FORMAT_R32G32B32_SFLOAT, 12, 12, FormatEmulation::None},
    {Format::R32G32B32_UINT, "DXGI_FORMAT_R32G32B32_UINT", VK_FORMAT_R32G32B32_UINT, 12, 12, FormatEmulation::None},
    {Format::R32G32B32_SINT, "DXGI_FORMAT_R32G32B32_SINT", VK_FORMAT_R32G32B32_SINT, 12, 12, FormatEmulation::None},
    {Format::R16G16B16A16_FLOAT, "DXGI_FORMAT_R16G16B16A16_FLOAT", VK_FORMAT_R16G16B16A16_SFLOAT, 8, 8,
     FormatEmulation::None},
    {Format::R16G16B16A16_UNORM, "DXGI_FORMAT_R16G16B16A16_UNORM", VK_FORMAT_R16G16B16A16_UNORM, 8, 8,
     FormatEmulation::None},
    {Format::R16G16B16A16_SNORM, "DXGI_FORMAT_R16G16B16A16_SNORM", VK_FORMAT_R16G16B16A16_SNORM, 8, 8,
     FormatEmulation::None},
    {Format::R32G32_FLOAT, "DXGI_FORMAT_R32G32_FLOAT", VK_FORMAT_R32G32_SFLOAT, 8, 8, FormatEmulation::None},
    {Format::R32G32_UINT, "DXGI_FORMAT_R32G32_UINT", VK_FORMAT_R32G32_UINT, 8, 8, FormatEmulation::None},
    {Format::R32G32_SINT, "DXGI_FORMAT_R32G32_SINT", VK_FORMAT_R32G32_SINT, 8, 8, FormatEmulation::None},
    {Format::R8G8B8A8_UNORM, "DXGI_FORMAT_R8G8B8A8_UNORM", VK_FORMAT_R8G8B8A8_UNORM, 4, 4, FormatEmulation::None},
    {Format::R32_FLOAT, "DXGI_FORMAT_R32_FLOAT", VK_FORMAT_R32_SFLOAT, 4, 4, FormatEmulation::None},
    {Format::R32_UINT, "DXGI_FORMAT_R32_UINT", VK_FORMAT_R32_UINT, 4, 4, FormatEmulation::None},
    {Format::R32_SINT, "DXGI_FORMAT_R32_SINT", VK_FORMAT_R32_SINT, 4, 4, FormatEmulation::None},
    {Format::A8_UNORM, "DXGI_FORMAT_A8_UNORM", VK_FORMAT_R8G8B8A8_UNORM, 1, 4, FormatEmulation::AlphaOnly},
    {Format::G8R8_G8B8_UNORM, "DXGI_FORMAT_G8R8_G8B8_UNORM", VK_FORMAT_R8G8B8A8_UNORM, 2, 4,
     FormatEmulation::PackedPair},
    {Format::B8G8R8A8_UNORM, "DXGI_FORMAT_B8G8R8A8_UNORM", VK_FORMAT_B8G8R8A8_UNORM, 4, 4, FormatEmulation::None},
    {Format::B8G8R8X8_UNORM, "DXGI_FORMAT_B8G8R8X8_UNORM", VK_FORMAT_B8G8R8A8_UNORM, 4, 4,
     FormatEmulation::OpaqueAlpha},
};

} // namespace

const FormatInfo* findFormat(Format format)
{
    // Linear scan of the twenty entries; a format that is not in the table gives null.
    for (const FormatInfo& info : formats) {
        if (info.format == format) {
            return &info;
        }
    }
    return nullptr;
}

const FormatInfo& formatInfo(Format format)
{
    const FormatInfo* info = findFormat(format);
    if (info == nullptr) {
        // Unknown formats throw, with the numeric value in the message.
        throw System::Exception::fromMessageFormat("Gpu::formatInfo", "unsupported texture format.",
                                                   L"dxgi format = %d", static_cast<int>(format));
    }
    return *info;
}

bool isKnownFormat(int dxgiFormat)
{
    // Takes a raw integer, so a value can be tested before it is treated as a Format.
    return findFormat(static_cast<Format>(dxgiFormat)) != nullptr;
}

uint32_t callerRowPitch(Format format, uint32_t width)
{
    const FormatInfo& info = formatInfo(format);
    // Two pixels share one 4-byte group, so the width rounds up to even: a width of 5 gives
    // (5+1)/2*4 = 12 bytes.
    if (info.emulation == FormatEmulation::PackedPair) {
        return (width + 1) / 2 * 4;
    }
    // Other formats use width times bytesPerPixel; for example, 100 pixels of R16G16B16A16_FLOAT
    // give 800 bytes. An unknown format throws through formatInfo before this point.
    return width * info.bytesPerPixel;
}

} // namespace Gpu
