#pragma once

#include "gpu/Format.h"
#include "gpu/VulkanHandle.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Gpu {

class Device;

enum Bind : uint32_t {
    BindShaderResource = 1,
    BindRenderTarget = 2,
    BindUnorderedAccess = 4,
};

struct TextureDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::R16G16B16A16_FLOAT;
    uint32_t bind = BindShaderResource;
};

// One image of a texture, with its memory and views. On a device with host images it may be
// linear and mapped: the CPU then writes and reads its texels in place.
struct TextureImage {
    TextureMemory memory;
    ImageHandle image;
    ImageViewHandle plain;
    ImageViewHandle sampled;
    uint8_t* mapped = nullptr;
    uint32_t rowPitch = 0;
    // The last submission whose commands use it (0: none).
    uint64_t lastUse = 0;
    // Moved to the GENERAL layout; before that a linear image is PREINITIALIZED.
    bool general = false;
};

// A 2D texture (one mip, one layer, one sample) with the views its bind flags ask for. Created
// on any thread; its contents (the initial data or zeros) reach the GPU on its first use by
// the immediate context. It stays in the GENERAL layout for its whole life.
class Texture {
public:
    // rowPitch 0 means tightly packed rows.
    Texture(Device& device, const TextureDesc& desc, const void* initialData = nullptr, uint32_t rowPitch = 0);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const TextureDesc& desc() const { return description; }
    uint32_t width() const { return description.width; }
    uint32_t height() const { return description.height; }
    Format format() const { return description.format; }
    const FormatInfo& formatInfo() const { return *info; }
    VkFormat vkFormat() const { return info->vkFormat; }

    VkImage image() const { return current.image.get(); }
    // The view shaders sample, with the swizzle of an emulated format.
    VkImageView sampledView() const { return current.sampled ? current.sampled.get() : current.plain.get(); }
    // The view render targets and unordered-access views use.
    VkImageView plainView() const { return current.plain.get(); }

    // Used by the context: the bytes to upload (stored layout) or a fill with the initial colour
    // (zero unless cleared), once.
    bool needsInitialization() const { return !initialized; }
    const std::vector<uint8_t>& initialBytes() const { return initialData; }
    const std::array<float, 4>& initialColor() const { return initialFill; }
    void markInitialized() const;
    // Read as zero again at the next use: the texture is handed to a new user.
    void resetContents();
    // Read as the colour at the next use: a clear the context makes when that use comes, as the
    // load of a render pass when the use is one.
    void clearAtNextUse(const std::array<float, 4>& color);

    // Used by the context: which submission uses the image, and its layout.
    void markUsed(uint64_t serial) const { current.lastUse = serial; }
    uint64_t lastUse() const { return current.lastUse; }
    bool inGeneralLayout() const { return current.general; }
    void markGeneralLayout() const { current.general = true; }
    // The image's texels as tight rows of the stored layout, mapped; null when the image is not
    // mapped or its rows are padded.
    uint8_t* texelsInPlace() const;
    // The image's mapped rows and their pitch; null data when not mapped.
    struct MappedRows {
        const uint8_t* data = nullptr;
        uint32_t rowPitch = 0;
    };
    MappedRows mappedRows() const { return {current.mapped, current.rowPitch}; }
    // Moves to an image of its own that no submission after completedSerial uses (one of at most
    // two kept aside, or a new one), so that the CPU can write it while the GPU still reads the
    // one it had. False when there is none to be had.
    bool moveToIdleImage(uint64_t completedSerial);
    // Its image and those kept aside.
    size_t imageCount() const { return 1 + spares.size(); }

private:
    TextureImage makeImage() const;

    Device& device;
    TextureDesc description;
    const FormatInfo* info;
    bool linear = false;
    // Mutable: the context records uses and layouts through const textures.
    mutable TextureImage current;
    // Images the texture moved away from while the GPU used them.
    std::vector<TextureImage> spares;
    // The context initialises a texture at its first use, which may be a read through a const
    // texture.
    mutable std::vector<uint8_t> initialData;
    std::array<float, 4> initialFill{};
    mutable bool initialized = false;
};

// Converts rows of the caller's layout into the stored layout of an emulated format, and back.
void toStoredLayout(Format format, uint32_t width, uint32_t height, const void* source, uint32_t sourcePitch,
                    uint8_t* stored);
void fromStoredLayout(Format format, uint32_t width, uint32_t height, const uint8_t* stored, uint8_t* target);

} // namespace Gpu
