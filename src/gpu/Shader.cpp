/*
 * Wraps SPIR-V words in shader objects of one stage. The base constructor gives each shader a
 * process-wide id, passes pixel code through moveSecondTargetToIndex1, reflects the words once and
 * builds the default module at once, so code Vulkan rejects throws during construction. module()
 * keeps a mutex-guarded map of module variants keyed by storage-image format lists. For each new
 * list, it patches the image formats into a copy of the words. Pixel shaders classify their input
 * signature into a quad kind and record whether they use storage images. Vertex shaders derive a
 * packed attribute layout. The compile helpers turn HLSL into SPIR-V through compileHlsl first.
 */
#include "gpu/Shader.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"
#include "gpu/ShaderCompiler.h"
#include "system/Exception.h"

#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>

namespace Gpu {

namespace {

uint64_t nextShaderId()
{
    // The counter is atomic, so shaders built on different threads get distinct ids. fetch_add
    // returns the old value, so the first id is 1.
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1);
}

VkFormat attributeFormat(const SpirvInput& input)
{
    // Four-component positions and normals are fed from three floats (w = 1 from the input assembler).
    uint32_t components = input.components;
    if (components == 4 && (input.semanticName == "POSITION" || input.semanticName == "NORMAL")) {
        components = 3;
    }
    static const VkFormat floats[] = {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT,
                                      VK_FORMAT_R32G32B32A32_SFLOAT};
    static const VkFormat ints[] = {VK_FORMAT_R32_SINT, VK_FORMAT_R32G32_SINT, VK_FORMAT_R32G32B32_SINT,
                                    VK_FORMAT_R32G32B32A32_SINT};
    static const VkFormat uints[] = {VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32B32_UINT,
                                     VK_FORMAT_R32G32B32A32_UINT};
    // Clamps the component count to 1..4 and turns it into an index. Zero components reads as one,
    // and a float2 TEXCOORD gives index 1, VK_FORMAT_R32G32_SFLOAT.
    const uint32_t index = std::min<uint32_t>(std::max<uint32_t>(components, 1), 4) - 1;
    switch (input.scalar) {
    case ScalarKind::Int:
        return ints[index];
    case ScalarKind::Uint:
        return uints[index];
    // Any scalar kind other than Int or Uint uses the float formats.
    default:
        return floats[index];
    }
}

} // namespace

// Formats missing from the list give 0, and module() passes that value on to retypeStorageImages.
uint32_t storageImageFormat(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R32G32B32A32_SFLOAT:
        return spv::ImageFormatRgba32f;
    case VK_FORMAT_R16G16B16A16_SFLOAT:
        return spv::ImageFormatRgba16f;
    case VK_FORMAT_R32_SFLOAT:
        return spv::ImageFormatR32f;
    case VK_FORMAT_R32G32_SFLOAT:
        return spv::ImageFormatRg32f;
    case VK_FORMAT_R8G8B8A8_UNORM:
        return spv::ImageFormatRgba8;
    case VK_FORMAT_R16G16B16A16_UNORM:
        return spv::ImageFormatRgba16;
    case VK_FORMAT_R16G16B16A16_SNORM:
        return spv::ImageFormatRgba16Snorm;
    case VK_FORMAT_R32_UINT:
        return spv::ImageFormatR32ui;
    case VK_FORMAT_R32_SINT:
        return spv::ImageFormatR32i;
    case VK_FORMAT_R32G32B32A32_UINT:
        return spv::ImageFormatRgba32ui;
    case VK_FORMAT_R32G32B32A32_SINT:
        return spv::ImageFormatRgba32i;
    default:
        return 0;
    }
}

// The members are initialized in declaration order: words is filled, after any pixel rewrite,
// before info reflects it.
Shader::Shader(Device& device, ShaderStage stage, std::vector<uint32_t> spirv)
    : device(device), shaderStage(stage), uniqueId(nextShaderId()),
      words(stage == ShaderStage::Pixel ? moveSecondTargetToIndex1(std::move(spirv)) : std::move(spirv)),
      info(reflectSpirv(words))
{
    // Creating the empty-format variant here caches it and makes code that Vulkan rejects throw
    // from the constructor.
    module();
}

Shader::~Shader() = default;

VkShaderModule Shader::module(const std::vector<std::pair<uint32_t, VkFormat>>& formats) const
{
    // The lock is held through creation, so two threads asking for the same variant cannot both
    // create a module.
    std::lock_guard lock(moduleLock);
    auto found = modules.find(formats);
    if (found != modules.end()) {
        return found->second.get();
    }
    // A copy is patched, so the stored words stay as reflected for every other variant.
    std::vector<uint32_t> code = words;
    if (!formats.empty()) {
        std::vector<std::pair<uint32_t, uint32_t>> spirvFormats;
        for (const auto& [binding, format] : formats) {
            spirvFormats.emplace_back(binding, storageImageFormat(format));
        }
        code = retypeStorageImages(words, spirvFormats);
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan takes the code size in bytes, not words.
    info.codeSize = code.size() * sizeof(uint32_t);
    info.pCode = code.data();
    VkShaderModule handle = VK_NULL_HANDLE;
    checkVk(device.api().vkCreateShaderModule(device.handle(), &info, nullptr, &handle), "vkCreateShaderModule",
            "Gpu::Shader::module");
    return modules.emplace(formats, ShaderModuleHandle(&device.api(), device.handle(), handle)).first->second.get();
}

PixelShader::PixelShader(Device& device, std::vector<uint32_t> spirv)
    : Shader(device, ShaderStage::Pixel, std::move(spirv))
{
    const std::vector<SpirvInput>& inputs = reflection().inputs;
    const auto isFloat32 = [](const SpirvInput& input) {
        return input.scalar == ScalarKind::Float && input.scalarBits == 32;
    };
    // The HLSL front end upper-cases semantics; compare without case all the same.
    const auto named = [](const SpirvInput& input, std::string_view name) {
        return std::equal(input.semanticName.begin(), input.semanticName.end(), name.begin(), name.end(),
                          [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    };
    const auto isPosition = [&](const SpirvInput& input) {
        return input.builtIn && named(input, "SV_POSITION") && isFloat32(input);
    };
    // Only exact signatures match: one 32-bit float SV_POSITION, or that followed by a 32-bit
    // float TEXCOORD. A shader with any extra input stays None.
    if (inputs.size() == 1 && isPosition(inputs[0])) {
        quad = QuadKind::Position;
    } else if (inputs.size() == 2 && isPosition(inputs[0]) && named(inputs[1], "TEXCOORD") && isFloat32(inputs[1])) {
        quad = QuadKind::PositionTexcoord;
    }
    // Set when any reflected binding is a storage image.
    for (const SpirvBinding& binding : reflection().bindings) {
        storage = storage || binding.kind == DescriptorKind::StorageImage;
    }
}

std::unique_ptr<PixelShader> PixelShader::compile(Device& device, const char* sourceName, const char* text,
                                                  const char* entryPoint)
{
    // compileHlsl throws when compilation fails, so no shader object is made.
    return std::make_unique<PixelShader>(
        device, compileHlsl(ShaderStage::Pixel, sourceName, text, entryPoint, "Gpu::PixelShader::compile"));
}

VertexShader::VertexShader(Device& device, std::vector<uint32_t> spirv)
    : Shader(device, ShaderStage::Vertex, std::move(spirv))
{
    // Built-in inputs such as the vertex id come from the pipeline, not a vertex buffer, so they
    // get no attribute.
    std::vector<SpirvInput> inputs;
    for (const SpirvInput& input : reflection().inputs) {
        if (!input.builtIn) {
            inputs.push_back(input);
        }
    }
    // The stable sort orders attributes by location and keeps reflection order for equal
    // locations.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const SpirvInput& a, const SpirvInput& b) { return a.location < b.location; });
    // Attributes are packed back to back. A float4 POSITION at location 0 and a float2 TEXCOORD at
    // 1 get offsets 0 and 12, because the position is fed as three floats.
    uint32_t offset = 0;
    for (const SpirvInput& input : inputs) {
        const VkFormat format = attributeFormat(input);
        layout.push_back({input.location, format, offset});
        switch (format) {
        case VK_FORMAT_R32_SFLOAT:
        case VK_FORMAT_R32_SINT:
        case VK_FORMAT_R32_UINT:
            offset += 4;
            break;
        case VK_FORMAT_R32G32_SFLOAT:
        case VK_FORMAT_R32G32_SINT:
        case VK_FORMAT_R32G32_UINT:
            offset += 8;
            break;
        case VK_FORMAT_R32G32B32_SFLOAT:
        case VK_FORMAT_R32G32B32_SINT:
        case VK_FORMAT_R32G32B32_UINT:
            offset += 12;
            break;
        // Only the four-component formats reach here, taking 16 bytes.
        default:
            offset += 16;
            break;
        }
    }
}

std::unique_ptr<VertexShader> VertexShader::compile(Device& device, const char* sourceName, const char* text,
                                                    const char* entryPoint)
{
    return std::make_unique<VertexShader>(
        device, compileHlsl(ShaderStage::Vertex, sourceName, text, entryPoint, "Gpu::VertexShader::compile"));
}

ComputeShader::ComputeShader(Device& device, std::vector<uint32_t> spirv)
    : Shader(device, ShaderStage::Compute, std::move(spirv))
{
}

std::unique_ptr<ComputeShader> ComputeShader::compile(Device& device, const char* sourceName, const char* text,
                                                      const char* entryPoint)
{
    // Compute shaders get no extra reflection beyond the base class, and failed compiles throw
    // before construction.
    return std::make_unique<ComputeShader>(
        device, compileHlsl(ShaderStage::Compute, sourceName, text, entryPoint, "Gpu::ComputeShader::compile"));
}

} // namespace Gpu
