#pragma once

#include "gpu/State.h"
#include "gpu/VulkanHandle.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Gpu {

class Device;
class VertexShader;
class PixelShader;
class ComputeShader;

// Everything a graphics pipeline depends on. Zero-filled before use so that it compares and
// hashes as bytes.
struct GraphicsPipelineKey {
    uint64_t vertexShader;
    uint64_t pixelShader;
    BlendDesc blend;
    RasterizerDesc rasterizer;
    Topology topology;
    VkFormat targetFormat;
    uint32_t targetAlphaWritable;
    uint32_t vertexStride;
    VkFormat storageFormats[8];
};

struct ComputePipelineKey {
    uint64_t shader;
    VkFormat storageFormats[8];
};

// Pipelines by state, created on first use and kept for the life of the device. Context only.
class PipelineCache {
public:
    struct Entry {
        PipelineHandle pipeline;
        VkPipelineLayout layout = VK_NULL_HANDLE;
        std::vector<VkDescriptorSetLayoutBinding> bindings;
    };

    explicit PipelineCache(Device& device);

    // Null when the shaders cannot draw with this state (no vertex shader).
    const Entry& graphics(const GraphicsPipelineKey& key, const VertexShader& vertexShader,
                          const PixelShader* pixelShader,
                          const std::vector<std::pair<uint32_t, VkFormat>>& pixelFormats, bool* created);
    const Entry& compute(const ComputePipelineKey& key, const ComputeShader& shader,
                         const std::vector<std::pair<uint32_t, VkFormat>>& formats, bool* created);

private:
    template <typename Key> struct Hash {
        size_t operator()(const Key& key) const
        {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
            size_t hash = 1469598103934665603ull;
            for (size_t i = 0; i < sizeof(Key); ++i) {
                hash = (hash ^ bytes[i]) * 1099511628211ull;
            }
            return hash;
        }
    };
    template <typename Key> struct Equal {
        bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
    };

    Device& device;
    std::unordered_map<GraphicsPipelineKey, std::unique_ptr<Entry>, Hash<GraphicsPipelineKey>,
                       Equal<GraphicsPipelineKey>>
        graphicsPipelines;
    std::unordered_map<ComputePipelineKey, std::unique_ptr<Entry>, Hash<ComputePipelineKey>, Equal<ComputePipelineKey>>
        computePipelines;
};

} // namespace Gpu
