#pragma once

#include "gpu/Format.h"
#include "gpu/Spirv.h"
#include "gpu/VulkanHandle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Gpu {

class Device;

enum class ShaderStage { Vertex, Pixel, Compute };

// Descriptor bindings of HLSL registers (set 0). Pixel and compute stages share one range, the
// vertex stage has its own so that both stages' b0 can be bound at once.
namespace Binding {
constexpr uint32_t texture = 0;          // t0..t15
constexpr uint32_t sampler = 16;         // s0..s7
constexpr uint32_t constantBuffer = 24;  // b0..b7
constexpr uint32_t unorderedAccess = 32; // u0..u7
constexpr uint32_t vertexSampler = 40;
constexpr uint32_t vertexConstantBuffer = 48;
constexpr uint32_t vertexTexture = 56;
constexpr uint32_t count = 64;
} // namespace Binding

// The quad draw a pixel shader gets from its input signature.
enum class QuadKind { None, Position, PositionTexcoord };

struct VertexAttribute {
    uint32_t location;
    VkFormat format;
    uint32_t offset;
};

// A shader module of one stage with its reflection, read once. Storage-image formats follow the
// bound views: a module variant is made for each set of formats met.
class Shader {
public:
    Shader(Device& device, ShaderStage stage, std::vector<uint32_t> spirv);
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    ShaderStage stage() const { return shaderStage; }
    // Unique for the life of the process; pipelines are keyed by it.
    uint64_t id() const { return uniqueId; }
    const SpirvReflection& reflection() const { return info; }
    const std::vector<uint32_t>& spirv() const { return words; }

    // formats: (binding, VkFormat) of the storage images whose bound view differs from the declaration.
    VkShaderModule module(const std::vector<std::pair<uint32_t, VkFormat>>& formats = {}) const;

protected:
    Device& device;

private:
    ShaderStage shaderStage;
    uint64_t uniqueId;
    std::vector<uint32_t> words;
    SpirvReflection info;
    // A cache: variants are made on first use by shaders that are otherwise immutable.
    mutable std::mutex moduleLock;
    mutable std::map<std::vector<std::pair<uint32_t, VkFormat>>, ShaderModuleHandle> modules;
};

class PixelShader : public Shader {
public:
    PixelShader(Device& device, std::vector<uint32_t> spirv);
    // Compiles ps_5_0 HLSL; compiler messages become the exception's note.
    static std::unique_ptr<PixelShader> compile(Device& device, const char* sourceName, const char* text,
                                                const char* entryPoint);
    QuadKind quadKind() const { return quad; }
    bool writesUnorderedAccess() const { return storage; }

private:
    QuadKind quad = QuadKind::None;
    bool storage = false;
};

class VertexShader : public Shader {
public:
    VertexShader(Device& device, std::vector<uint32_t> spirv);
    static std::unique_ptr<VertexShader> compile(Device& device, const char* sourceName, const char* text,
                                                 const char* entryPoint);
    // The input layout: one attribute per input, appended in signature order.
    const std::vector<VertexAttribute>& attributes() const { return layout; }

private:
    std::vector<VertexAttribute> layout;
};

class ComputeShader : public Shader {
public:
    ComputeShader(Device& device, std::vector<uint32_t> spirv);
    static std::unique_ptr<ComputeShader> compile(Device& device, const char* sourceName, const char* text,
                                                  const char* entryPoint);
};

// The SPIR-V format of a storage view of the Vulkan format (0 when it cannot be one).
uint32_t storageImageFormat(VkFormat format);

} // namespace Gpu
