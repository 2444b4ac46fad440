#pragma once

#include "gpu/Format.h"
#include "gpu/VulkanHandle.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Gpu {

class Context;
class TexturePool;

struct DeviceCapabilities {
    std::string deviceName;
    uint32_t apiVersion = 0;
    // True when a pass's read-modify-write of its unordered-access views is ordered like
    // rasterizer-ordered views: the context serialises such draws per primitive.
    bool rasterizerOrderedViews = true;
    bool fragmentShaderInterlock = false;
    uint32_t maxImageDimension2D = 0;
    VkDeviceSize minUniformBufferOffsetAlignment = 16;
    // Thread groups one dispatch may ask for per dimension.
    uint32_t maxComputeWorkGroupCount[3] = {};
    uint32_t maxUniformBufferRange = 0;
    // A CPU device whose texture memory the host can map: textures whose format allows it are
    // linear images that the CPU writes and reads in place, with no copy on the queue.
    bool hostImages = false;
};

// Objects that a submitted command buffer may still use, destroyed once it has finished.
struct RetiredResources {
    ImageViewHandle views[2];
    ImageHandle image;
    BufferHandle buffer;
    MemoryHandle memory;
    PipelineHandle pipeline;
    // Handed to the next large texture that fits it, once the image is gone.
    TextureMemory textureMemory;
};

// The GPU device: instance, physical device, logical device and its one queue. Creation of
// textures, buffers, states and shaders is free-threaded; drawing goes through the one
// immediate context, which callers use under its lock.
class Device {
public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const VulkanApi& api() const { return *vk; }
    VkDevice handle() const { return device.get(); }
    VkPhysicalDevice physicalDevice() const { return physical; }
    const DeviceCapabilities& capabilities() const { return caps; }
    Context& immediateContext() { return *context; }

    // Whether textures of the format can be created with the given use (Texture::Bind flags).
    bool supportsTexture2D(Format format) const;
    // Whether a linear image of that format, size and usage does all an optimal one does for it.
    bool supportsLinearImage(VkFormat format, VkImageUsageFlags usage, uint32_t width, uint32_t height) const;

    MemoryHandle allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags wanted,
                          VkMemoryPropertyFlags preferred = 0) const;
    // Device-local memory for a texture. A large one takes the memory of a retired texture that
    // fits when there is one: fresh memory of hundreds of MB costs seconds of first touch on the
    // software driver, whose own heap gives such sizes back to the system.
    // Host-visible, it is mappable (hostImages devices only).
    TextureMemory allocateTexture(const VkMemoryRequirements& requirements, bool hostVisible = false);
    // What is kept for allocateTexture.
    VkDeviceSize keptTextureMemory() const;
    // Push-descriptor set layouts and pipeline layouts shared by every pipeline with the same bindings.
    VkPipelineLayout pipelineLayout(const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                                    VkDescriptorSetLayout* setLayout);

    // Destroys the objects after the command buffer being recorded now has completed.
    void retire(RetiredResources resources);
    uint64_t recordingSerial() const { return recording.load(); }
    // The last submission the context saw complete.
    uint64_t completedSerial() const { return completed.load(); }

    // Textures and read-back copies kept for reuse; they go before the context.
    TexturePool& texturePool() { return *pool; }
    // Counts of the GPU objects made, for the context's statistics.
    void countTexture() { ++texturesMade; }
    void countStagingTexture() { ++stagingsMade; }
    uint64_t texturesCreated() const { return texturesMade.load(); }
    uint64_t stagingTexturesCreated() const { return stagingsMade.load(); }

    // Used by the context only.
    VkQueue queue() const { return queueHandle; }
    uint32_t queueFamily() const { return family; }
    std::mutex& queueMutex() { return queueLock; }
    void setSerials(uint64_t nowRecording, uint64_t completed);

private:
    void createInstance();
    void choosePhysicalDevice();
    void createDevice();

    // Declared first: everything below is made from them and goes before them.
    std::unique_ptr<VulkanApi> vk;
    InstanceHandle instance{vk.get()};
    DeviceHandle device{vk.get()};
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkQueue queueHandle = VK_NULL_HANDLE;
    uint32_t family = 0;
    VkPhysicalDeviceMemoryProperties memory{};
    DeviceCapabilities caps;
    std::mutex queueLock;

    struct LayoutEntry {
        SetLayoutHandle setLayout;
        PipelineLayoutHandle pipelineLayout;
    };
    std::mutex layoutLock;
    std::map<std::vector<uint64_t>, LayoutEntry> layouts;

    std::mutex retireLock;
    std::vector<std::pair<uint64_t, RetiredResources>> retired;
    std::atomic<uint64_t> recording{1};
    std::atomic<uint64_t> completed{0};

    bool hasHostTextureMemory() const;
    uint32_t memoryType(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags wanted,
                        VkMemoryPropertyFlags preferred) const;
    // Takes in a retired texture's memory, or lets it go; frees what waited too long, unlocked.
    void keepTextureMemory(TextureMemory memory, uint64_t serial);
    struct KeptMemory {
        TextureMemory memory;
        // The submission that retired it.
        uint64_t serial = 0;
    };
    mutable std::mutex keptMemoryLock;
    // Oldest first.
    std::deque<KeptMemory> keptMemory;
    VkDeviceSize keptMemoryBytes = 0;

    std::unique_ptr<Context> context;
    std::atomic<uint64_t> texturesMade{0};
    std::atomic<uint64_t> stagingsMade{0};
    // Last: its textures retire before the context and the device go.
    std::unique_ptr<TexturePool> pool;
};

} // namespace Gpu
