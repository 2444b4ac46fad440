/*
 * Builds the Vulkan instance, picks a physical device and creates the logical device with one
 * queue, then makes the immediate context and the texture pool on top of them. After construction
 * it serves memory allocation, cached push-descriptor pipeline layouts and deferred destruction.
 * retire tags resources with the serial being recorded, and setSerials, fed by the context, frees
 * those whose submission has completed. Large texture memory released that way is kept in a deque
 * for allocateTexture to reuse; it is aged out by submission count and capped in total size. Each
 * shared table has its own mutex, so these calls can come from several threads.
 */
#include "gpu/Device.h"

#include "gpu/Context.h"
#include "gpu/GpuError.h"
#include "gpu/TexturePool.h"
#include "system/Exception.h"

#include <algorithm>
#include <cstring>

namespace Gpu {

namespace {

// The source named in the exceptions thrown while the device is built.
constexpr const char* place = "Gpu::Device::Device";
// What the device's pool keeps: a 1080p frame's working set of half-float textures, a blurred
// movie's included (about nine). A pool smaller than that makes and frees textures every frame,
// and the software driver's heap keeps what is freed: measured, 180 MB more at its peak.
constexpr uint64_t keptTextureBytes = 160ull << 20;
// Beside it, the memory of large textures that went (grown canvases: a flash's rays, a polar
// map), for the next large texture that fits: a frame that grows such a canvas asks for it again
// the next frame, and a slider dragged through it asks for one a little larger or smaller.
constexpr VkDeviceSize recycledTextureMemoryFrom = 32ull << 20;
// Cap on the total memory kept for reuse; a single block larger than this is never kept.
constexpr VkDeviceSize keptTextureMemoryBytes = 1ull << 30;
// Memory no texture took for this many submissions goes: a few frames' worth.
constexpr uint64_t keptTextureMemorySubmissions = 64;
// Host-mappable texture memory: a memory type qualifies only if it has all three bits,
// device-local, host-visible and host-coherent.
constexpr VkMemoryPropertyFlags hostTextureMemory =
    VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// The format features an image use needs.
VkFormatFeatureFlags featuresFor(VkImageUsageFlags usage)
{
    // Each usage bit adds the features it needs. Sampling also asks for linear filtering, and
    // colour attachment also asks for blending. Example: SAMPLED | TRANSFER_DST gives
    // SAMPLED_IMAGE, SAMPLED_IMAGE_FILTER_LINEAR and TRANSFER_DST.
    VkFormatFeatureFlags features = 0;
    if (usage & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) {
        features |= VK_FORMAT_FEATURE_TRANSFER_SRC_BIT;
    }
    if (usage & VK_IMAGE_USAGE_TRANSFER_DST_BIT) {
        features |= VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    }
    if (usage & VK_IMAGE_USAGE_SAMPLED_BIT) {
        features |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
    }
    if (usage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) {
        features |= VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
    }
    if (usage & VK_IMAGE_USAGE_STORAGE_BIT) {
        features |= VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT;
    }
    return features;
}

bool hasExtension(const std::vector<VkExtensionProperties>& extensions, const char* name)
{
    // Exact comparison of the null-terminated extension names.
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

} // namespace

// The steps run in order, each using the handles set by the one before: instance, then physical
// device, then logical device. The context and the pool come last because they are built from this
// device.
Device::Device() : vk(std::make_unique<VulkanApi>())
{
    createInstance();
    choosePhysicalDevice();
    createDevice();
    context = std::make_unique<Context>(*this);
    pool = std::make_unique<TexturePool>(*this, keptTextureBytes);
}

// Waits for the device to go idle, so that no submitted command buffer still uses an object when
// the members are destroyed.
Device::~Device()
{
    // The members then go in reverse: the context, retired resources and layouts before the
    // device and the instance.
    vk->vkDeviceWaitIdle(device.get());
}

void Device::createInstance()
{
    uint32_t version = 0;
    // Reads the loader's instance version; anything below 1.3 stops construction, with the major
    // and minor numbers in the message.
    vk->vkEnumerateInstanceVersion(&version);
    if (version < VK_API_VERSION_1_3) {
        throw System::Exception::fromMessageFormat(place, "Vulkan 1.3 is required.", L"instance version = %u.%u",
                                                   VK_API_VERSION_MAJOR(version), VK_API_VERSION_MINOR(version));
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "sorvel2";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    checkVk(vk->vkCreateInstance(&info, nullptr, instance.put()), "vkCreateInstance", place);
    // Instance-level function pointers can be loaded only once the instance exists.
    vk->loadInstanceFunctions(instance.get());
}

void Device::choosePhysicalDevice()
{
    uint32_t count = 0;
    // Two-call enumeration: first the count, then the handles.
    checkVk(vk->vkEnumeratePhysicalDevices(instance.get(), &count, nullptr), "vkEnumeratePhysicalDevices", place);
    std::vector<VkPhysicalDevice> devices(count);
    checkVk(vk->vkEnumeratePhysicalDevices(instance.get(), &count, devices.data()), "vkEnumeratePhysicalDevices",
            place);
    // Takes the first device, in enumeration order, that reports API 1.3 and has a queue family
    // offering both graphics and compute; within that device, the first such family is used.
    for (VkPhysicalDevice candidate : devices) {
        VkPhysicalDeviceProperties properties;
        vk->vkGetPhysicalDeviceProperties(candidate, &properties);
        if (properties.apiVersion < VK_API_VERSION_1_3) {
            continue;
        }
        uint32_t familyCount = 0;
        vk->vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vk->vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, families.data());
        for (uint32_t i = 0; i < familyCount; ++i) {
            const VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
            if ((families[i].queueFlags & wanted) == wanted) {
                physical = candidate;
                family = i;
                caps.deviceName = properties.deviceName;
                caps.apiVersion = properties.apiVersion;
                caps.maxImageDimension2D = properties.limits.maxImageDimension2D;
                for (int k = 0; k < 3; ++k) {
                    caps.maxComputeWorkGroupCount[k] = properties.limits.maxComputeWorkGroupCount[k];
                }
                caps.maxUniformBufferRange = properties.limits.maxUniformBufferRange;
                // Starts true only for a CPU device type, and is narrowed two lines down once the
                // memory properties have been read.
                caps.hostImages = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
                // Raised to at least 16 bytes, so a device that reports 4 still gets 16-byte
                // offsets.
                caps.minUniformBufferOffsetAlignment =
                    std::max<VkDeviceSize>(16, properties.limits.minUniformBufferOffsetAlignment);
                // Must run before hasHostTextureMemory, which scans these memory types.
                vk->vkGetPhysicalDeviceMemoryProperties(physical, &memory);
                caps.hostImages = caps.hostImages && hasHostTextureMemory();
                return;
            }
        }
    }
    // Reached when no device qualifies, including when there are no devices at all.
    throw System::Exception::fromMessage(place, "No Vulkan 1.3 device with a graphics queue was found.");
}

void Device::createDevice()
{
    uint32_t count = 0;
    vk->vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vk->vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, available.data());
    std::vector<const char*> extensions;
    // Both extensions are required; the first missing one throws with its name.
    for (const char* name : {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME}) {
        if (!hasExtension(available, name)) {
            throw System::Exception::fromMessage(place, "A required Vulkan extension is missing.", name);
        }
        extensions.push_back(name);
    }
    // Only records whether the interlock extension is offered.
    caps.fragmentShaderInterlock = hasExtension(available, VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME);

    // The query chain runs features2, then Vulkan 1.3 features, then robustness2, so one call
    // fills all three.
    VkPhysicalDeviceRobustness2FeaturesEXT robustness{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.pNext = &robustness;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &features13;
    vk->vkGetPhysicalDeviceFeatures2(physical, &features);
    const VkPhysicalDeviceFeatures& f = features.features;
    struct Need {
        VkBool32 have;
        const wchar_t* name;
    };
    const Need needs[] = {
        {robustness.robustImageAccess2, L"robustImageAccess2"},
        {robustness.robustBufferAccess2, L"robustBufferAccess2"},
        {robustness.nullDescriptor, L"nullDescriptor"},
        {features13.dynamicRendering, L"dynamicRendering"},
        {f.dualSrcBlend, L"dualSrcBlend"},
        {f.fillModeNonSolid, L"fillModeNonSolid"},
        {f.fragmentStoresAndAtomics, L"fragmentStoresAndAtomics"},
        {f.shaderStorageImageExtendedFormats, L"shaderStorageImageExtendedFormats"},
        {f.robustBufferAccess, L"robustBufferAccess"},
    };
    // The features are checked in table order; the first unsupported one throws with its name.
    for (const Need& need : needs) {
        if (!need.have) {
            throw System::Exception::fromMessageFormat(place, "A required Vulkan feature is missing.", L"%s",
                                                       need.name);
        }
    }
    // A separate chain enables exactly the checked features; the queried structs are left as they
    // were.
    VkPhysicalDeviceRobustness2FeaturesEXT enableRobustness{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
    enableRobustness.robustImageAccess2 = VK_TRUE;
    enableRobustness.robustBufferAccess2 = VK_TRUE;
    enableRobustness.nullDescriptor = VK_TRUE;
    VkPhysicalDeviceVulkan13Features enable13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    enable13.pNext = &enableRobustness;
    enable13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceFeatures2 enable{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    enable.pNext = &enable13;
    enable.features.robustBufferAccess = VK_TRUE;
    enable.features.dualSrcBlend = VK_TRUE;
    enable.features.fillModeNonSolid = VK_TRUE;
    enable.features.fragmentStoresAndAtomics = VK_TRUE;
    enable.features.shaderStorageImageExtendedFormats = VK_TRUE;
    // Optional: it is enabled only where the device reports it, by copying the queried value.
    enable.features.shaderStorageImageWriteWithoutFormat = f.shaderStorageImageWriteWithoutFormat;

    // One queue from the chosen family, at the highest priority.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = family;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &enable;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    checkVk(vk->vkCreateDevice(physical, &info, nullptr, device.put()), "vkCreateDevice", place);
    // Device functions are loaded after creation, and only then can the handle of the single queue
    // be fetched.
    vk->loadDeviceFunctions(device.get());
    vk->vkGetDeviceQueue(device.get(), family, 0, &queueHandle);
}

bool Device::supportsTexture2D(Format format) const
{
    // Unknown formats report false without querying the driver; known ones need only sampled-image
    // support in optimal tiling.
    const FormatInfo* info = findFormat(format);
    if (info == nullptr) {
        return false;
    }
    VkFormatProperties properties;
    vk->vkGetPhysicalDeviceFormatProperties(physical, info->vkFormat, &properties);
    return (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0;
}

bool Device::hasHostTextureMemory() const
{
    // True as soon as any memory type carries all three hostTextureMemory bits.
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((memory.memoryTypes[i].propertyFlags & hostTextureMemory) == hostTextureMemory) {
            return true;
        }
    }
    return false;
}

bool Device::supportsLinearImage(VkFormat format, VkImageUsageFlags usage, uint32_t width, uint32_t height) const
{
    // Linear images are offered only on host-image devices.
    if (!caps.hostImages) {
        return false;
    }
    VkFormatProperties properties;
    vk->vkGetPhysicalDeviceFormatProperties(physical, format, &properties);
    // Only the features the optimal tiling has are demanded of the linear one, so a true answer
    // means the linear image loses nothing. Example: usage SAMPLED on a format whose optimal
    // tiling lacks linear filtering requires only SAMPLED_IMAGE from the linear tiling.
    const VkFormatFeatureFlags needed = featuresFor(usage) & properties.optimalTilingFeatures;
    if ((properties.linearTilingFeatures & needed) != needed) {
        return false;
    }
    VkImageFormatProperties limits;
    // Any failure of the limits query, such as an unsupported usage, counts as unsupported.
    // Otherwise the requested size must fit the linear maxExtent.
    if (vk->vkGetPhysicalDeviceImageFormatProperties(physical, format, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_LINEAR, usage,
                                                     0, &limits) != VK_SUCCESS) {
        return false;
    }
    return width <= limits.maxExtent.width && height <= limits.maxExtent.height;
}

uint32_t Device::memoryType(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags wanted,
                            VkMemoryPropertyFlags preferred) const
{
    // Pass 0 asks for wanted plus preferred, and pass 1 for wanted alone; within a pass, the
    // lowest memory type allowed by memoryTypeBits wins. Example: wanted DEVICE_LOCAL with
    // preferred HOST_VISIBLE picks a mappable device-local type if one is allowed, and otherwise
    // any device-local type.
    for (int pass = 0; pass < 2; ++pass) {
        const VkMemoryPropertyFlags flags = pass == 0 ? wanted | preferred : wanted;
        for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
            if ((requirements.memoryTypeBits & (1u << i)) != 0 &&
                (memory.memoryTypes[i].propertyFlags & flags) == flags) {
                return i;
            }
        }
    }
    // Neither pass found a type.
    throw System::Exception::fromMessage("Gpu::Device::allocate", "No suitable GPU memory type.");
}

MemoryHandle Device::allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags wanted,
                              VkMemoryPropertyFlags preferred) const
{
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = requirements.size;
    info.memoryTypeIndex = memoryType(requirements, wanted, preferred);
    VkDeviceMemory handle = VK_NULL_HANDLE;
    const VkResult result = vk->vkAllocateMemory(device.get(), &info, nullptr, &handle);
    // Either out-of-memory result becomes a Win32 not-enough-memory exception; any other failure
    // goes to checkVk.
    if (result == VK_ERROR_OUT_OF_HOST_MEMORY || result == VK_ERROR_OUT_OF_DEVICE_MEMORY) {
        throw System::Exception::fromWin32Error("Gpu::Device::allocate", ERROR_NOT_ENOUGH_MEMORY);
    }
    checkVk(result, "vkAllocateMemory", "Gpu::Device::allocate");
    return MemoryHandle(vk.get(), device.get(), handle);
}

TextureMemory Device::allocateTexture(const VkMemoryRequirements& requirements, bool hostVisible)
{
    // Host-visible requests need all three hostTextureMemory bits; other requests need
    // device-local only. Neither passes preferred flags.
    const VkMemoryPropertyFlags wanted =
        hostVisible ? hostTextureMemory : VkMemoryPropertyFlags{VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
    const uint32_t type = memoryType(requirements, wanted, 0);
    // Only allocations of at least 32 MiB look through the kept memory.
    if (requirements.size >= recycledTextureMemoryFrom) {
        const std::lock_guard lock(keptMemoryLock);
        // The smallest that holds it, wasting at most half of itself; an image bound at offset 0
        // meets any alignment.
        auto best = keptMemory.end();
        // Example: for a 40 MiB request, a kept 64 MiB block fits (64/2 = 32, which is at most
        // 40), but a 96 MiB block does not (48 > 40). The block's type must also equal the type
        // chosen above.
        for (auto kept = keptMemory.begin(); kept != keptMemory.end(); ++kept) {
            const VkDeviceSize size = kept->memory.size;
            if (kept->memory.type == type && size >= requirements.size && size / 2 <= requirements.size &&
                (best == keptMemory.end() || size < best->memory.size)) {
                best = kept;
            }
        }
        if (best != keptMemory.end()) {
            // The taken block keeps its own, possibly larger, size. keptMemoryBytes drops by that
            // size, and that size is what gets kept again when the texture retires.
            TextureMemory taken = std::move(best->memory);
            keptMemoryBytes -= taken.size;
            keptMemory.erase(best);
            return taken;
        }
    }
    // memoryTypeBits is narrowed to the chosen type, so allocate picks that same type again and
    // the returned record's type matches for later reuse.
    const VkMemoryRequirements exact{requirements.size, requirements.alignment, 1u << type};
    return {allocate(exact, wanted), requirements.size, type};
}

VkDeviceSize Device::keptTextureMemory() const
{
    const std::lock_guard lock(keptMemoryLock);
    return keptMemoryBytes;
}

void Device::keepTextureMemory(TextureMemory memory, uint64_t serial)
{
    // What is let go is freed after the lock is.
    std::vector<TextureMemory> freed;
    const std::lock_guard lock(keptMemoryLock);
    // Memory is kept only when it has a handle and its size lies between 32 MiB and 1 GiB. An
    // empty TextureMemory adds nothing and only runs the aging below.
    if (memory.handle && memory.size >= recycledTextureMemoryFrom && memory.size <= keptTextureMemoryBytes) {
        keptMemoryBytes += memory.size;
        keptMemory.push_back({std::move(memory), serial});
    }
    // Evicts from the oldest end while the total exceeds 1 GiB or the oldest block was kept more
    // than 64 submissions ago. Example: a block kept at serial 100 goes on the call with serial
    // 165, since 165 − 100 = 65 > 64.
    while (!keptMemory.empty() && (keptMemoryBytes > keptTextureMemoryBytes ||
                                   serial - keptMemory.front().serial > keptTextureMemorySubmissions)) {
        keptMemoryBytes -= keptMemory.front().memory.size;
        freed.push_back(std::move(keptMemory.front().memory));
        keptMemory.pop_front();
    }
}

VkPipelineLayout Device::pipelineLayout(const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                                        VkDescriptorSetLayout* setLayout)
{
    // Packs each binding's number, descriptor type and stage flags into one word, in the order
    // given. The same bindings listed in another order therefore get their own layouts.
    std::vector<uint64_t> key;
    for (const VkDescriptorSetLayoutBinding& b : bindings) {
        key.push_back(uint64_t(b.binding) << 40 | uint64_t(b.descriptorType) << 8 | b.stageFlags);
    }
    // Held across creation, so two threads asking for the same bindings create the layouts only
    // once.
    std::lock_guard lock(layoutLock);
    auto found = layouts.find(key);
    if (found == layouts.end()) {
        constexpr const char* layoutPlace = "Gpu::Device::pipelineLayout";
        VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        // A push-descriptor layout: its descriptors are pushed when recording instead of being
        // allocated in sets.
        setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
        setInfo.bindingCount = static_cast<uint32_t>(bindings.size());
        setInfo.pBindings = bindings.data();
        VkDescriptorSetLayout set = VK_NULL_HANDLE;
        checkVk(vk->vkCreateDescriptorSetLayout(device.get(), &setInfo, nullptr, &set), "vkCreateDescriptorSetLayout",
                layoutPlace);
        LayoutEntry entry;
        entry.setLayout = SetLayoutHandle(vk.get(), device.get(), set);
        VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        info.setLayoutCount = 1;
        info.pSetLayouts = &set;
        VkPipelineLayout layout = VK_NULL_HANDLE;
        checkVk(vk->vkCreatePipelineLayout(device.get(), &info, nullptr, &layout), "vkCreatePipelineLayout",
                layoutPlace);
        entry.pipelineLayout = PipelineLayoutHandle(vk.get(), device.get(), layout);
        found = layouts.emplace(std::move(key), std::move(entry)).first;
    }
    *setLayout = found->second.setLayout.get();
    return found->second.pipelineLayout.get();
}

void Device::retire(RetiredResources resources)
{
    std::lock_guard lock(retireLock);
    // Tagged with the serial being recorded now; setSerials frees it once completed reaches that
    // serial.
    retired.emplace_back(recording.load(), std::move(resources));
}

void Device::setSerials(uint64_t nowRecording, uint64_t completed)
{
    recording.store(nowRecording);
    this->completed.store(completed);
    std::vector<std::pair<uint64_t, RetiredResources>> done;
    {
        std::lock_guard lock(retireLock);
        // Moves every entry tagged at or below completed to the front while keeping the remaining
        // entries in order. They are moved out under the lock and destroyed after it is released.
        auto firstLive = std::stable_partition(retired.begin(), retired.end(),
                                               [&](const auto& entry) { return entry.first <= completed; });
        done.insert(done.end(), std::make_move_iterator(retired.begin()), std::make_move_iterator(firstLive));
        retired.erase(retired.begin(), firstLive);
    }
    for (auto& [serial, resources] : done) {
        // The image goes before its memory serves another.
        resources.views[0].reset();
        resources.views[1].reset();
        resources.image.reset();
        keepTextureMemory(std::move(resources.textureMemory), completed);
    }
    // An empty memory still runs the aging pass, so kept blocks expire even when nothing was
    // retired.
    keepTextureMemory({}, completed);
}

} // namespace Gpu
