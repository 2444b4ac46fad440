#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Gpu {

enum class DescriptorKind { SampledImage, Sampler, UniformBuffer, StorageImage };

enum class ScalarKind { Float, Int, Uint, Other };

struct SpirvBinding {
    uint32_t binding = 0;
    DescriptorKind kind = DescriptorKind::SampledImage;
    // Storage images: the SPIR-V image format declared (spv::ImageFormat).
    uint32_t imageFormat = 0;
};

struct SpirvInput {
    // Semantic as the HLSL front end records it (upper case), split into name and index.
    std::string semanticName;
    uint32_t semanticIndex = 0;
    bool builtIn = false;
    uint32_t location = 0;
    ScalarKind scalar = ScalarKind::Other;
    uint32_t scalarBits = 0;
    uint32_t components = 0;
};

// What the layer needs to know of a shader module, read once when the shader is loaded.
struct SpirvReflection {
    std::string entryPoint;
    // Stage inputs in signature order.
    std::vector<SpirvInput> inputs;
    std::vector<uint32_t> outputLocations;
    std::vector<SpirvBinding> bindings;
    uint32_t localSize[3] = {1, 1, 1};
};

// Throws System::Exception when the words are not a SPIR-V module with one entry point.
SpirvReflection reflectSpirv(const std::vector<uint32_t>& words);

// Dual-source blending needs the second colour output at location 0, index 1; the HLSL front end
// can only give it location 1. Returns the words unchanged when the shader has no such pair.
std::vector<uint32_t> moveSecondTargetToIndex1(std::vector<uint32_t> words);

// Storage images must carry the format of the bound view; each (binding, spv::ImageFormat) pair
// retypes that binding's variable.
std::vector<uint32_t> retypeStorageImages(const std::vector<uint32_t>& words,
                                          const std::vector<std::pair<uint32_t, uint32_t>>& formats);

} // namespace Gpu
