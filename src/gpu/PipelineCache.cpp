/*
 * Builds Vulkan graphics and compute pipelines on demand and caches them in maps keyed by
 * byte-compared state keys. Each request first looks up its key. On a miss, it merges the
 * descriptor bindings reflected from the shaders into one list sorted by binding number, gets a
 * pipeline layout from the device, creates the pipeline and stores the finished Entry. Graphics
 * pipelines use dynamic rendering, so they name a color format rather than a render pass.
 * Viewport, scissor, blend constants and front face are left to be set when commands are recorded.
 * The created flag tells the caller whether this call built the pipeline.
 */
#include "gpu/PipelineCache.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"
#include "gpu/Shader.h"

#include <map>

namespace Gpu {

namespace {

// Maps each reflected descriptor kind to its Vulkan type. The return after the switch is reached
// only for a value outside the four enumerators, which is treated as a sampled image.
VkDescriptorType descriptorType(DescriptorKind kind)
{
    switch (kind) {
    case DescriptorKind::SampledImage:
        return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case DescriptorKind::Sampler:
        return VK_DESCRIPTOR_TYPE_SAMPLER;
    case DescriptorKind::UniformBuffer:
        return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case DescriptorKind::StorageImage:
        return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    }
    return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

// operator[] value-initializes an entry it has not seen before, so stageFlags starts at zero. A
// binding number reflected by both the vertex and the pixel stage ends up with both stage bits
// ORed together.
void addBindings(std::map<uint32_t, VkDescriptorSetLayoutBinding>& bindings, const Shader& shader,
                 VkShaderStageFlags stage)
{
    for (const SpirvBinding& b : shader.reflection().bindings) {
        VkDescriptorSetLayoutBinding& entry = bindings[b.binding];
        entry.binding = b.binding;
        entry.descriptorType = descriptorType(b.kind);
        entry.descriptorCount = 1;
        entry.stageFlags |= stage;
    }
}

// std::map iterates in key order, so the list comes out sorted by binding number with one entry
// per binding.
std::vector<VkDescriptorSetLayoutBinding> flatten(const std::map<uint32_t, VkDescriptorSetLayoutBinding>& map)
{
    std::vector<VkDescriptorSetLayoutBinding> list;
    for (const auto& [binding, entry] : map) {
        list.push_back(entry);
    }
    return list;
}

} // namespace

PipelineCache::PipelineCache(Device& device) : device(device) {}

const PipelineCache::Entry& PipelineCache::graphics(const GraphicsPipelineKey& key, const VertexShader& vertexShader,
                                                    const PixelShader* pixelShader,
                                                    const std::vector<std::pair<uint32_t, VkFormat>>& pixelFormats,
                                                    bool* created)
{
    // *created is written before either path, so the caller learns on every call whether a
    // pipeline was built.
    auto found = graphicsPipelines.find(key);
    *created = found == graphicsPipelines.end();
    if (!*created) {
        return *found->second;
    }
    constexpr const char* place = "Gpu::PipelineCache::graphics";
    // Everything is built into this Entry before it is inserted. If any step throws, the Entry is
    // destroyed and the map keeps no half-made pipeline.
    auto entry = std::make_unique<Entry>();
    std::map<uint32_t, VkDescriptorSetLayoutBinding> bindings;
    addBindings(bindings, vertexShader, VK_SHADER_STAGE_VERTEX_BIT);
    if (pixelShader != nullptr) {
        addBindings(bindings, *pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT);
    }
    entry->bindings = flatten(bindings);
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    entry->layout = device.pipelineLayout(entry->bindings, &setLayout);

    // Only the first stageCount elements are read, so stages[1] can stay zeroed when there is no
    // pixel shader. pName points into the shaders' reflection strings, which outlive the create
    // call.
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertexShader.module();
    stages[0].pName = vertexShader.reflection().entryPoint.c_str();
    if (pixelShader != nullptr) {
        stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        // The module is chosen by the storage-image formats, so one pixel shader can yield
        // different modules for different bound views.
        stages[1].module = pixelShader->module(pixelFormats);
        stages[1].pName = pixelShader->reflection().entryPoint.c_str();
    }

    // Every attribute reads from binding 0 at the offset the vertex shader worked out, with the
    // key's stride between vertices.
    VkVertexInputBindingDescription vertexBinding{0, key.vertexStride, VK_VERTEX_INPUT_RATE_VERTEX};
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (const VertexAttribute& a : vertexShader.attributes()) {
        attributes.push_back({a.location, 0, a.format, a.offset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // A vertex shader with no non-built-in inputs gets no vertex binding at all, so its draws need
    // no vertex buffer.
    if (!attributes.empty()) {
        vertexInput.vertexBindingDescriptionCount = 1;
        vertexInput.pVertexBindingDescriptions = &vertexBinding;
        vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
        vertexInput.pVertexAttributeDescriptions = attributes.data();
    }
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    // Any topology other than TriangleStrip becomes a triangle list.
    assembly.topology = key.topology == Topology::TriangleStrip ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                                                                : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewportState{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewportState.viewportCount = 1;
    viewportState.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = key.rasterizer.fill == FillMode::Wireframe ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    // Any cull mode other than Back or Front disables culling.
    raster.cullMode = key.rasterizer.cull == CullMode::Back    ? VK_CULL_MODE_BACK_BIT
                      : key.rasterizer.cull == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                               : VK_CULL_MODE_NONE;
    // VK_DYNAMIC_STATE_FRONT_FACE is listed below, so this static value is ignored and the front
    // face must be set while recording commands.
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState attachment{};
    attachment.blendEnable = key.blend.enable ? VK_TRUE : VK_FALSE;
    attachment.srcColorBlendFactor = toVulkan(key.blend.srcColor);
    attachment.dstColorBlendFactor = toVulkan(key.blend.destColor);
    attachment.colorBlendOp = toVulkan(key.blend.colorOp);
    attachment.srcAlphaBlendFactor = toVulkan(key.blend.srcAlpha);
    attachment.dstAlphaBlendFactor = toVulkan(key.blend.destAlpha);
    attachment.alphaBlendOp = toVulkan(key.blend.alphaOp);
    // The mask bits are R=0x1, G=0x2, B=0x4 and A=0x8. When the target's alpha cannot be written,
    // ANDing with 0x7 drops A; for example, a writeMask of 0xf becomes 0x7.
    attachment.colorWriteMask = key.blend.writeMask & (key.targetAlphaWritable ? 0xf : 0x7);
    // With VK_FORMAT_UNDEFINED the pipeline has no color attachment. Both the blend state and the
    // rendering info then use a count of 0, so the two counts always agree.
    const bool hasTarget = key.targetFormat != VK_FORMAT_UNDEFINED;
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = hasTarget ? 1 : 0;
    blend.pAttachments = &attachment;
    const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                       VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_FRONT_FACE};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    // This count must match the four entries of dynamics.
    dynamic.dynamicStateCount = 4;
    dynamic.pDynamicStates = dynamics;
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = hasTarget ? 1 : 0;
    // With dynamic rendering, the attachment format stands in for a render pass, and
    // info.renderPass stays null.
    rendering.pColorAttachmentFormats = &key.targetFormat;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = pixelShader != nullptr ? 2 : 1;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = entry->layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    checkVk(device.api().vkCreateGraphicsPipelines(device.handle(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
            "vkCreateGraphicsPipelines", place);
    entry->pipeline = PipelineHandle(&device.api(), device.handle(), pipeline);
    // The earlier find missed, so this emplace inserts the new entry, and the returned reference
    // points at the heap-held Entry.
    return *graphicsPipelines.emplace(key, std::move(entry)).first->second;
}

const PipelineCache::Entry& PipelineCache::compute(const ComputePipelineKey& key, const ComputeShader& shader,
                                                   const std::vector<std::pair<uint32_t, VkFormat>>& formats,
                                                   bool* created)
{
    // The same lookup pattern as graphics: *created is set first, and a hit returns the cached
    // entry without building anything.
    auto found = computePipelines.find(key);
    *created = found == computePipelines.end();
    if (!*created) {
        return *found->second;
    }
    auto entry = std::make_unique<Entry>();
    std::map<uint32_t, VkDescriptorSetLayoutBinding> bindings;
    addBindings(bindings, shader, VK_SHADER_STAGE_COMPUTE_BIT);
    entry->bindings = flatten(bindings);
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    entry->layout = device.pipelineLayout(entry->bindings, &setLayout);
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    // The storage-image formats select or create the module variant that matches the views bound
    // to the compute shader.
    info.stage.module = shader.module(formats);
    info.stage.pName = shader.reflection().entryPoint.c_str();
    info.layout = entry->layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    checkVk(device.api().vkCreateComputePipelines(device.handle(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
            "vkCreateComputePipelines", "Gpu::PipelineCache::compute");
    entry->pipeline = PipelineHandle(&device.api(), device.handle(), pipeline);
    return *computePipelines.emplace(key, std::move(entry)).first->second;
}

} // namespace Gpu
