/*
 * Creates and recycles the Vulkan images behind a 2D texture and converts texels between the
 * caller's layout and the stored one. The constructor checks the size, uses linear tiling where
 * the device supports it for this usage, and makes the current image. Initial data is converted at
 * once and kept in initialData until markInitialized or a reset drops it. A linear image is
 * mapped, which lets texelsInPlace hand out its memory, and moveToIdleImage swaps in a spare the
 * GPU has finished with. Destroyed images go to the device's retire list.
 */
#include "gpu/Texture.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"
#include "system/Exception.h"

#include <algorithm>
#include <cstring>

namespace Gpu {

namespace {

constexpr const char* place = "Gpu::Texture::Texture";

// Emulated formats are stored as RGBA and get a second, swizzled view for sampling. Alpha-only
// data reads as (0, 0, 0, A), and the other two force alpha to one. The zero mapping returned for
// None is the identity in Vulkan.
VkComponentMapping sampledSwizzle(FormatEmulation emulation)
{
    switch (emulation) {
    case FormatEmulation::AlphaOnly:
        return {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
                VK_COMPONENT_SWIZZLE_A};
    case FormatEmulation::OpaqueAlpha:
    case FormatEmulation::PackedPair:
        return {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_ONE};
    case FormatEmulation::None:
        break;
    }
    return {};
}

// How many images a texture written in place keeps aside for the GPU to finish reading: a frame
// recorded, one submitted and one completing.
constexpr size_t sparesKept = 2;

// Every texture can be copied from, copied to and sampled. Render-target and unordered-access
// binds add attachment and storage use.
VkImageUsageFlags imageUsage(uint32_t bind)
{
    VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (bind & BindRenderTarget) {
        usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    if (bind & BindUnorderedAccess) {
        usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    }
    return usage;
}

void retireImage(Device& device, TextureImage image)
{
    if (image.mapped != nullptr) {
        // Its memory may serve another texture, which maps it again.
        device.api().vkUnmapMemory(device.handle(), image.memory.handle.get());
    }
    // Both views, the image and its memory leave together in one retire entry.
    RetiredResources resources;
    resources.views[0] = std::move(image.plain);
    resources.views[1] = std::move(image.sampled);
    resources.image = std::move(image.image);
    resources.textureMemory = std::move(image.memory);
    device.retire(std::move(resources));
}

} // namespace

Texture::Texture(Device& device, const TextureDesc& desc, const void* data, uint32_t rowPitch)
    : device(device), description(desc), info(&Gpu::formatInfo(desc.format))
{
    const uint32_t maxSize = device.capabilities().maxImageDimension2D;
    // Zero sizes, and sizes above the device's 2D limit, throw with the size in the note.
    if (desc.width == 0 || desc.height == 0 || desc.width > maxSize || desc.height > maxSize) {
        throw System::Exception::fromMessageFormat(place, "invalid texture size.", L"%u x %u", desc.width, desc.height);
    }
    // Decided once, so every image makeImage builds later, spares included, has the same tiling.
    linear = device.supportsLinearImage(info->vkFormat, imageUsage(desc.bind), desc.width, desc.height);
    current = makeImage();
    if (data != nullptr) {
        // A rowPitch of 0 means the caller's rows are tightly packed. Converting now means the
        // caller's buffer is not read again later.
        initialData.resize(size_t(desc.width) * desc.height * info->storedBytesPerPixel);
        toStoredLayout(desc.format, desc.width, desc.height, data,
                       rowPitch != 0 ? rowPitch : callerRowPitch(desc.format, desc.width), initialData.data());
    }
}

// Builds one single-level, single-layer image with its memory and views. A linear image is also
// mapped and gets the driver's row pitch.
TextureImage Texture::makeImage() const
{
    const VulkanApi& vk = device.api();
    TextureImage made;
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = info->vkFormat;
    imageInfo.extent = {description.width, description.height, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = linear ? VK_IMAGE_TILING_LINEAR : VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = imageUsage(description.bind);
    // A linear image keeps texels the CPU wrote before its first use.
    imageInfo.initialLayout = linear ? VK_IMAGE_LAYOUT_PREINITIALIZED : VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage image = VK_NULL_HANDLE;
    checkVk(vk.vkCreateImage(device.handle(), &imageInfo, nullptr, &image), "vkCreateImage", place);
    made.image = ImageHandle(&vk, device.handle(), image);

    VkMemoryRequirements requirements;
    vk.vkGetImageMemoryRequirements(device.handle(), image, &requirements);
    made.memory = device.allocateTexture(requirements, linear);
    checkVk(vk.vkBindImageMemory(device.handle(), image, made.memory.handle.get(), 0), "vkBindImageMemory", place);
    if (linear) {
        const VkImageSubresource subresource{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
        VkSubresourceLayout layout;
        vk.vkGetImageSubresourceLayout(device.handle(), image, &subresource, &layout);
        void* pointer = nullptr;
        checkVk(vk.vkMapMemory(device.handle(), made.memory.handle.get(), 0, VK_WHOLE_SIZE, 0, &pointer), "vkMapMemory",
                place);
        // The driver chooses where the texels start and how long a row is, and a row can be longer
        // than width × bytes per pixel.
        made.mapped = static_cast<uint8_t*>(pointer) + layout.offset;
        made.rowPitch = static_cast<uint32_t>(layout.rowPitch);
    }

    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = info->vkFormat;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    checkVk(vk.vkCreateImageView(device.handle(), &viewInfo, nullptr, &view), "vkCreateImageView", place);
    made.plain = ImageViewHandle(&vk, device.handle(), view);
    // makeImage always creates plain, and creates sampled only for emulated formats.
    if (info->emulation != FormatEmulation::None) {
        viewInfo.components = sampledSwizzle(info->emulation);
        checkVk(vk.vkCreateImageView(device.handle(), &viewInfo, nullptr, &view), "vkCreateImageView", place);
        made.sampled = ImageViewHandle(&vk, device.handle(), view);
    }
    device.countTexture();
    return made;
}

Texture::~Texture()
{
    retireImage(device, std::move(current));
    for (TextureImage& spare : spares) {
        retireImage(device, std::move(spare));
    }
}

// Returns null unless the current image is mapped with rows exactly width × stored bytes long.
// Example: a 100-pixel-wide, 4-byte format with a driver pitch of 512 instead of 400 gets null, so
// the texels cannot be written as one tight block.
uint8_t* Texture::texelsInPlace() const
{
    const bool tight = current.rowPitch == description.width * info->storedBytesPerPixel;
    return tight ? current.mapped : nullptr;
}

// Looks for a spare whose lastUse is at or below completedSerial. Failing that, a linear texture
// with fewer than sparesKept spares gets a new image. On success the old current joins the spares.
// false means no image was free and nothing changed.
bool Texture::moveToIdleImage(uint64_t completedSerial)
{
    auto idle = std::find_if(spares.begin(), spares.end(),
                             [&](const TextureImage& spare) { return spare.lastUse <= completedSerial; });
    if (idle == spares.end()) {
        if (!linear || spares.size() >= sparesKept) {
            return false;
        }
        spares.push_back(makeImage());
        idle = spares.end() - 1;
    }
    std::swap(current, *idle);
    return true;
}

void Texture::markInitialized() const
{
    initialized = true;
    // Assigning an empty vector releases the converted initial data.
    initialData = {};
}

void Texture::resetContents()
{
    initialized = false;
    initialData = {};
    // Drops both the pending data and any pending fill colour.
    initialFill = {};
}

void Texture::clearAtNextUse(const std::array<float, 4>& color)
{
    initialized = false;
    initialData = {};
    // Leaves the fill colour as the only pending content.
    initialFill = color;
}

// Source rows are read at sourcePitch and written tightly at width × stored bytes. Only that many
// bytes are taken per row, so padding in the source is skipped.
void toStoredLayout(Format format, uint32_t width, uint32_t height, const void* source, uint32_t sourcePitch,
                    uint8_t* stored)
{
    const FormatInfo& info = formatInfo(format);
    const uint32_t storedPitch = width * info.storedBytesPerPixel;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(source) + size_t(y) * sourcePitch;
        uint8_t* out = stored + size_t(y) * storedPitch;
        switch (info.emulation) {
        case FormatEmulation::AlphaOnly:
            for (uint32_t x = 0; x < width; ++x) {
                out[x * 4 + 0] = out[x * 4 + 1] = out[x * 4 + 2] = 0;
                out[x * 4 + 3] = in[x];
            }
            break;
        case FormatEmulation::PackedPair:
            // Bytes G0 R G1 B per pixel pair: Y0 Cb Y1 Cr, so each pixel samples as (Cb, Y, Cr).
            for (uint32_t x = 0; x < width; ++x) {
                // Two pixels share four bytes. Pixel 3 reads the pair at byte 4, takes its chroma
                // from bytes 1 and 3 and, being odd, its luma from byte 2.
                const uint8_t* pair = in + (x / 2) * 4;
                out[x * 4 + 0] = pair[1];
                out[x * 4 + 1] = pair[(x & 1) ? 2 : 0];
                out[x * 4 + 2] = pair[3];
                out[x * 4 + 3] = 255;
            }
            break;
        case FormatEmulation::OpaqueAlpha:
            // Whole pixels at a time: a movie's every frame comes this way.
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, in + x * 4, 4);
                // On a little-endian host this sets the fourth byte of the pixel.
                pixel |= 0xff000000u;
                std::memcpy(out + x * 4, &pixel, 4);
            }
            break;
        case FormatEmulation::None:
            std::memcpy(out, in, storedPitch);
            break;
        }
    }
}

// Inverse of toStoredLayout: reads tight stored rows and writes rows at callerRowPitch.
void fromStoredLayout(Format format, uint32_t width, uint32_t height, const uint8_t* stored, uint8_t* target)
{
    const FormatInfo& info = formatInfo(format);
    const uint32_t storedPitch = width * info.storedBytesPerPixel;
    const uint32_t targetPitch = callerRowPitch(format, width);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = stored + size_t(y) * storedPitch;
        uint8_t* out = target + size_t(y) * targetPitch;
        switch (info.emulation) {
        case FormatEmulation::AlphaOnly:
            for (uint32_t x = 0; x < width; ++x) {
                out[x] = in[x * 4 + 3];
            }
            break;
        case FormatEmulation::PackedPair:
            // Each pair is written from the even pixel's chroma, and the odd pixel adds only its
            // luma. With an odd width, the last pair repeats the even pixel's luma: for width 3,
            // pixel 2 fills both luma bytes of the second pair.
            for (uint32_t x = 0; x < width; x += 2) {
                uint8_t* pair = out + (x / 2) * 4;
                pair[0] = in[x * 4 + 1];
                pair[1] = in[x * 4 + 0];
                pair[2] = x + 1 < width ? in[(x + 1) * 4 + 1] : in[x * 4 + 1];
                pair[3] = in[x * 4 + 2];
            }
            break;
        case FormatEmulation::OpaqueAlpha:
            // Whole pixels at a time: every exported frame comes this way.
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, in + x * 4, 4);
                // Read-backs report opaque pixels, whatever the stored alpha byte holds.
                pixel |= 0xff000000u;
                std::memcpy(out + x * 4, &pixel, 4);
            }
            break;
        case FormatEmulation::None:
            std::memcpy(out, in, storedPitch);
            break;
        }
    }
}

} // namespace Gpu
