#pragma once

#include "gpu/Buffer.h"
#include "gpu/PipelineCache.h"
#include "gpu/Shader.h"
#include "gpu/StagingTexture.h"
#include "gpu/State.h"
#include "gpu/Texture.h"
#include "gpu/UploadRing.h"
#include "system/Flags.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Gpu {

class Device;

// The context's mutex, remembering which thread holds it so that code relying on the one GPU
// thread can check it runs under the lock.
class OwnedMutex {
public:
    void lock()
    {
        mutex.lock();
        owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock()
    {
        if (!mutex.try_lock()) {
            return false;
        }
        owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock()
    {
        owner.store(std::thread::id(), std::memory_order_relaxed);
        mutex.unlock();
    }
    bool heldByThisThread() const { return owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::mutex mutex;
    std::atomic<std::thread::id> owner;
};

struct Viewport {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

struct Box {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

struct MappedTexture {
    const uint8_t* data = nullptr;
    uint32_t rowPitch = 0;
};

// Calls made on the context and work it recorded; the binding-cache rules are tested on these.
struct ContextStatistics {
    uint64_t vertexShaderSets = 0;
    uint64_t pixelShaderSets = 0;
    uint64_t computeShaderSets = 0;
    uint64_t blendStateSets = 0;
    uint64_t rasterizerStateSets = 0;
    uint64_t samplerSets = 0;
    uint64_t draws = 0;
    uint64_t dispatches = 0;
    uint64_t pipelineBinds = 0;
    uint64_t pipelinesCreated = 0;
    uint64_t barriers = 0;
    uint64_t renderPasses = 0;
    uint64_t submits = 0;
    // Waits of the context for a submission's fence (a read-back, a full ring, finish).
    uint64_t fenceWaits = 0;
    // Made by the device since it started, read when the statistics are asked for.
    uint64_t texturesCreated = 0;
    uint64_t stagingTexturesCreated = 0;
    // Whole-texture writes that went straight into the texture's memory.
    uint64_t texturesWrittenInPlace = 0;
    // Upload memory blocks the context made since it started.
    uint64_t uploadChunksCreated = 0;
};

// The one immediate context. It records what is bound and commits it at each draw or dispatch
// (dirty flags, one commit point); every operation sees what earlier ones wrote, as barriers come
// from one tracker of what was written and read since the last barrier. Not thread-safe: the
// render threads use it under lock().
class Context {
public:
    explicit Context(Device& device);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::unique_lock<OwnedMutex> lock() { return std::unique_lock(mutex); }
    // The lock when no thread holds it, else an empty one.
    std::unique_lock<OwnedMutex> tryLock() { return std::unique_lock(mutex, std::try_to_lock); }
    bool lockedByThisThread() const { return mutex.heldByThisThread(); }

    // Binds the target (null for none) and a viewport covering it.
    void setRenderTarget(Texture* target);
    // Target plus pixel-stage unordered-access views in slots firstSlot.. (the others unbound); with
    // no target the viewport covers the first view.
    void setRenderTargetAndUnorderedAccessViews(Texture* target, uint32_t firstSlot, uint32_t count,
                                                Texture* const* views);
    void setViewport(const Viewport& viewport);
    // Null state: blending off. Null factor: (1, 1, 1, 1).
    void setBlendState(const BlendState* state, const float* blendFactor);
    // Null state: solid, back faces culled.
    void setRasterizerState(const RasterizerState* state);
    void setVertexShader(const VertexShader* shader);
    void setPixelShader(const PixelShader* shader);
    void setComputeShader(const ComputeShader* shader);
    void setPrimitiveTopology(Topology topology);
    void setVertexBuffer(const Buffer* buffer, uint32_t stride, uint32_t offset);
    void setShaderResource(ShaderStage stage, uint32_t slot, const Texture* texture);
    void setSampler(ShaderStage stage, uint32_t slot, const SamplerState* sampler);
    void setConstantBuffer(ShaderStage stage, uint32_t slot, const Buffer* buffer);
    void setComputeUnorderedAccessView(uint32_t slot, Texture* texture);

    void draw(uint32_t vertexCount, uint32_t firstVertex);
    void dispatch(uint32_t x, uint32_t y, uint32_t z);

    // The texture's contents become undefined: the next command writes every texel, so a new or
    // pooled texture skips its zero fill.
    void discardResource(Texture& texture);

    void updateBuffer(Buffer& buffer, const void* data);
    // The whole texture from rows of the caller's layout (rowPitch 0: tight).
    void updateTexture(Texture& texture, const void* data, uint32_t rowPitch);
    // The whole texture from tight rows of its stored layout that fill(uint8_t* rows) writes
    // straight into upload memory: rows converted on the CPU go in without a copy of their own.
    // On a device with host images the rows go straight into the texture's own memory.
    template <typename Fill> void writeTexture(Texture& texture, Fill&& fill)
    {
        if (uint8_t* texels = texelsToWriteInPlace(texture)) {
            fill(texels);
            return;
        }
        fill(recordTextureUpload(texture));
        recorded();
    }
    void copyResource(Texture& destination, const Texture& source);
    void copyResource(StagingTexture& destination, const Texture& source);
    // A box outside the source or a destination too small copies nothing, as with Direct3D.
    void copyRegion(Texture& destination, uint32_t x, uint32_t y, const Texture& source, const Box& box);
    void clearRenderTarget(Texture& target, const float color[4]);
    void clearUnorderedAccessViewFloat(Texture& target, const float values[4]);

    // Lets the CPU read the texture's mapped rows (Texture::mappedRows) once the commands recorded
    // now have completed: a read-back with no copy. False when its rows are not mapped in the
    // caller's layout; it then needs a staging copy.
    bool prepareReadInPlace(const Texture& texture);
    // Waits for the copies into the staging texture; the pointer stays valid until the next
    // copy into it.
    MappedTexture map(StagingTexture& staging);
    // Submits what was recorded.
    void flush();
    // Submits and waits until the GPU is idle.
    void finish();

    const ContextStatistics& statistics() const;

private:
    struct Frame {
        VkCommandBuffer commands = VK_NULL_HANDLE;
        FenceHandle fence;
        uint64_t serial = 0;
        std::vector<size_t> chunks;
    };
    struct UploadedBuffer {
        uint64_t version = 0;
        uint64_t serial = 0;
        UploadSlice slice{};
    };
    struct ShaderSlots {
        std::array<const Texture*, 16> textures{};
        std::array<const SamplerState*, 8> samplers{};
        std::array<const Buffer*, 8> constantBuffers{};
    };

    void beginFrame();
    void reclaim(uint64_t waitSerial);
    void endPass();
    // With a fill, the pass's load clears its target to it.
    void beginPass(const VkClearColorValue* targetFill = nullptr);
    void endPassIfTargetChanged();
    Viewport wantedPassArea() const;
    // One use of a resource by the next command; texture is null for a staging buffer.
    struct Access {
        const void* resource;
        const Texture* texture;
        bool write;
    };
    static Access reading(const Texture& texture) { return {&texture, &texture, false}; }
    static Access writing(const Texture& texture) { return {&texture, &texture, true}; }
    // The one hazard tracker every command goes through: initialises the textures, puts one
    // barrier before the command when any use conflicts with what was written (or, for a write,
    // read) since the last barrier, and records the uses.
    void orderAccesses(const std::vector<Access>& uses);
    void barrier();
    bool needsBarrier(const void* resource, bool write) const;
    void access(const void* resource, bool write);
    void prepare(const Texture& texture);
    static VkClearColorValue initialFill(const Texture& texture);
    void drawPrimitives(uint32_t vertexCount, uint32_t firstVertex, bool flipFrontFace);
    bool commitGraphics(bool flipFrontFace);
    void pushDescriptors(VkPipelineBindPoint bindPoint, VkPipelineLayout layout,
                         const std::vector<VkDescriptorSetLayoutBinding>& bindings, bool compute);
    UploadSlice upload(const Buffer& buffer);
    std::vector<std::pair<uint32_t, VkFormat>> storageFormats(const Shader& shader,
                                                              const std::array<Texture*, 8>& views) const;
    // The texture's mapped texels when the CPU may write them now: its image (or another it moves
    // to) is used by no command recorded or in flight. Null when it must be uploaded.
    uint8_t* texelsToWriteInPlace(Texture& texture);
    // Records the copy of upload memory into the whole texture; returns that memory, which the
    // caller fills before recorded() may submit the copy.
    uint8_t* recordTextureUpload(Texture& texture);
    void recorded();

    OwnedMutex mutex;
    Device& device;
    const VulkanApi& vk;
    CommandPoolHandle pool;
    UploadRing ring;
    PipelineCache pipelines;
    SamplerState defaultSampler;
    Frame frame;
    std::deque<Frame> pending;
    std::vector<Frame> spareFrames;
    uint64_t completedSerial = 0;
    uint32_t commandsInFrame = 0;

    // What is bound.
    Texture* target = nullptr;
    std::array<Texture*, 8> pixelViews{};
    std::array<Texture*, 8> computeViews{};
    Viewport viewport;
    const BlendState* blend = nullptr;
    float blendFactor[4] = {1, 1, 1, 1};
    const RasterizerState* rasterizer = nullptr;
    const VertexShader* vertexShader = nullptr;
    const PixelShader* pixelShader = nullptr;
    const ComputeShader* computeShader = nullptr;
    Topology topology = Topology::TriangleList;
    const Buffer* vertexBuffer = nullptr;
    uint32_t vertexStride = 0;
    uint32_t vertexOffset = 0;
    ShaderSlots vertexSlots;
    ShaderSlots pixelSlots;
    ShaderSlots computeSlots;

    // What the command buffer has.
    bool rendering = false;
    Texture* passTarget = nullptr;
    Viewport passArea;
    const PipelineCache::Entry* boundGraphics = nullptr;
    const PipelineCache::Entry* boundCompute = nullptr;
    VkPipelineLayout pushedLayout = VK_NULL_HANDLE;
    // What must be recorded again before the next draw or dispatch.
    enum class Dirty : uint32_t {
        GraphicsDescriptors = 1,
        ComputeDescriptors = 2,
        VertexBuffer = 4,
        DynamicState = 8,
    };
    static constexpr System::Flags<Dirty> dirtyAll{Dirty::GraphicsDescriptors, Dirty::ComputeDescriptors,
                                                   Dirty::VertexBuffer, Dirty::DynamicState};
    static Dirty descriptorsOf(ShaderStage stage)
    {
        return stage == ShaderStage::Compute ? Dirty::ComputeDescriptors : Dirty::GraphicsDescriptors;
    }
    System::Flags<Dirty> dirty = dirtyAll;
    // The front face recorded (counter-clockwise or not); none until recorded in this command buffer
    // or after a rasterizer change.
    std::optional<bool> recordedCounterClockwise;
    std::vector<const void*> written;
    std::vector<const void*> read;
    std::unordered_map<const Buffer*, UploadedBuffer> uploads;

    mutable ContextStatistics stats;
};

} // namespace Gpu
