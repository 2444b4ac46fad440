/*
 * Records draws, dispatches, image copies, deferred clears and read-backs into the context's
 * current command buffer. Each command gathers the textures it reads and writes, ends or begins
 * the render pass, and hands those uses to orderAccesses for barriers. It then finds a pipeline in
 * the cache by a zeroed key built from the bound shaders and state, and binds it only when the
 * cached entry differs from the last one bound. Descriptors, the vertex buffer and dynamic state
 * are recorded again only under the dirty flags. Graphics and compute share one record of the
 * pushed layout, so pushing for one marks the other's descriptors dirty. Every recorded command
 * ends in recorded().
 */
#include "gpu/Context.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"

#include <algorithm>
#include <cstring>

// The draw, dispatch, copy and read-back half of the immediate context.
namespace Gpu {

// Returns a pair for each storage-image binding whose bound view's format does not match the image
// format the shader declares, after mapping through storageImageFormat. Both the pipeline key and
// the cache take these pairs, so each such mismatch gets its own pipeline. The list is empty when
// every view matches or none is bound.
std::vector<std::pair<uint32_t, VkFormat>> Context::storageFormats(const Shader& shader,
                                                                   const std::array<Texture*, 8>& views) const
{
    std::vector<std::pair<uint32_t, VkFormat>> formats;
    for (const SpirvBinding& b : shader.reflection().bindings) {
        if (b.kind != DescriptorKind::StorageImage) {
            continue;
        }
        // A binding below Binding::unorderedAccess wraps to a large unsigned slot, fails the size
        // check and counts as unbound.
        const uint32_t slot = b.binding - Binding::unorderedAccess;
        const Texture* view = slot < views.size() ? views[slot] : nullptr;
        if (view != nullptr && storageImageFormat(view->vkFormat()) != b.imageFormat) {
            formats.emplace_back(b.binding, view->vkFormat());
        }
    }
    return formats;
}

void Context::draw(uint32_t vertexCount, uint32_t firstVertex)
{
    ++stats.draws;
    // Draws with no vertex shader or no vertices still count in the statistics.
    if (vertexShader == nullptr || vertexCount == 0) {
        return;
    }
    bool boundViews = false;
    for (const Texture* view : pixelViews) {
        boundViews = boundViews || view != nullptr;
    }
    // With no pixel shader that writes views, or no view bound, all vertices go in one draw.
    if (pixelShader == nullptr || !pixelShader->writesUnorderedAccess() || !boundViews) {
        drawPrimitives(vertexCount, firstVertex, false);
        return;
    }
    // Read-modify-write of unordered-access views must see earlier primitives of the same draw,
    // as rasterizer-ordered views guarantee: without fragment interlock, one primitive at a time
    // with a barrier between them.
    if (topology == Topology::TriangleList) {
        // Example: a list of 8 vertices draws at offsets 0 and 3, and the last two vertices are
        // left over. Any other topology is drawn as overlapping three-vertex windows, so 5
        // vertices give windows at offsets 0, 1 and 2.
        for (uint32_t i = 0; i + 3 <= vertexCount; i += 3) {
            drawPrimitives(3, firstVertex + i, false);
        }
    } else {
        for (uint32_t i = 0; i + 3 <= vertexCount; ++i) {
            // A strip's odd triangles wind the other way; drawn alone, their front face flips.
            drawPrimitives(3, firstVertex + i, (i & 1) != 0);
        }
    }
}

void Context::drawPrimitives(uint32_t vertexCount, uint32_t firstVertex, bool flipFrontFace)
{
    // commitGraphics refuses, with nothing drawn, when the shader has vertex attributes but no
    // vertex buffer is bound.
    if (!commitGraphics(flipFrontFace)) {
        return;
    }
    vk.vkCmdDraw(frame.commands, vertexCount, 1, firstVertex, 0);
    recorded();
}

// Only draw calls this, and draw has already checked that vertexShader is set. The step order
// matters: collect uses, ready the target, end a pass on another target, order the accesses, begin
// the pass, then record pipeline and state.
bool Context::commitGraphics(bool flipFrontFace)
{
    const VertexShader& vs = *vertexShader;
    const PixelShader* ps = pixelShader;
    if (!vs.attributes().empty() && vertexBuffer == nullptr) {
        return false;
    }
    // Sources, views and target: initialise, then order after earlier writers.
    std::vector<Access> uses;
    // For each stage, sampled images in range become reads. Storage images always come from
    // pixelViews and become writes, whichever stage declares them.
    const auto collect = [&](const Shader* shader, const ShaderSlots& slots, uint32_t textureBase) {
        if (shader == nullptr) {
            return;
        }
        for (const SpirvBinding& b : shader->reflection().bindings) {
            if (b.kind == DescriptorKind::SampledImage && b.binding - textureBase < slots.textures.size() &&
                slots.textures[b.binding - textureBase] != nullptr) {
                uses.push_back(reading(*slots.textures[b.binding - textureBase]));
            } else if (b.kind == DescriptorKind::StorageImage &&
                       b.binding - Binding::unorderedAccess < pixelViews.size() &&
                       pixelViews[b.binding - Binding::unorderedAccess] != nullptr) {
                uses.push_back(writing(*pixelViews[b.binding - Binding::unorderedAccess]));
            }
        }
    };
    collect(&vs, vertexSlots, Binding::vertexTexture);
    collect(ps, pixelSlots, Binding::texture);
    // The target's own use is recorded when its pass ends. A fill it still needs (fresh or
    // cleared) is the pass's load: the software driver's threads share that clear, while a clear
    // command is one loop over the texels on its queue.
    VkClearColorValue fill{};
    // A target that still needs its fill and has no initial bytes is cleared by the pass's load
    // instead of a separate command.
    const bool fillsTarget = target != nullptr && target->needsInitialization() && target->initialBytes().empty();
    if (fillsTarget) {
        fill = initialFill(*target);
        // Only into the GENERAL layout: the load is the fill.
        discardResource(*target);
    } else if (target != nullptr) {
        // A target that is already initialised, or has initial bytes, is made ready here before
        // the pass uses it.
        prepare(*target);
    }
    // Closing the previous pass first puts its target among the written resources.
    endPassIfTargetChanged();
    // The barriers are recorded before beginPass, so they fall outside the render pass.
    orderAccesses(uses);
    beginPass(fillsTarget ? &fill : nullptr);

    GraphicsPipelineKey key;
    // Zeroing the whole key, padding and unused storage-format entries included, keeps keys of
    // equal state identical byte for byte.
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.vertexShader = vs.id();
    key.pixelShader = ps != nullptr ? ps->id() : 0;
    key.blend = blend != nullptr ? blend->desc() : BlendDesc{};
    key.rasterizer = rasterizer != nullptr ? rasterizer->desc() : RasterizerDesc{};
    key.topology = topology;
    key.targetFormat = target != nullptr ? target->vkFormat() : VK_FORMAT_UNDEFINED;
    key.targetAlphaWritable =
        target != nullptr && target->formatInfo().emulation == FormatEmulation::OpaqueAlpha ? 0 : 1;
    // A shader without attributes ignores the stride, so it keys as 0 and does not split
    // pipelines.
    key.vertexStride = vs.attributes().empty() ? 0 : vertexStride;
    std::vector<std::pair<uint32_t, VkFormat>> formats;
    if (ps != nullptr) {
        formats = storageFormats(*ps, pixelViews);
        for (const auto& [binding, format] : formats) {
            key.storageFormats[binding - Binding::unorderedAccess] = format;
        }
    }
    bool created = false;
    const PipelineCache::Entry& entry = pipelines.graphics(key, vs, ps, formats, &created);
    stats.pipelinesCreated += created ? 1 : 0;
    // Cache entries are compared by address. Binding a graphics pipeline also forgets the compute
    // one, so the next dispatch binds its pipeline again.
    if (boundGraphics != &entry) {
        vk.vkCmdBindPipeline(frame.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, entry.pipeline.get());
        ++stats.pipelineBinds;
        boundGraphics = &entry;
        boundCompute = nullptr;
    }
    // Both bind points share pushedLayout, so the next dispatch must push its own descriptors
    // again.
    if (dirty.test(Dirty::GraphicsDescriptors) || pushedLayout != entry.layout) {
        pushDescriptors(VK_PIPELINE_BIND_POINT_GRAPHICS, entry.layout, entry.bindings, false);
        dirty.clear(Dirty::GraphicsDescriptors).set(Dirty::ComputeDescriptors);
    }
    if (dirty.test(Dirty::VertexBuffer) && !vs.attributes().empty()) {
        const UploadSlice slice = upload(*vertexBuffer);
        // The bound offset is the slice's place in upload memory plus the caller's vertexOffset.
        const VkDeviceSize offset = slice.offset + vertexOffset;
        vk.vkCmdBindVertexBuffers(frame.commands, 0, 1, &slice.buffer, &offset);
        dirty.clear(Dirty::VertexBuffer);
    }
    if (dirty.test(Dirty::DynamicState)) {
        // A negative height keeps Direct3D's upward y in clip space and its clockwise front faces.
        const VkViewport view{viewport.x, viewport.y + viewport.height, viewport.width, -viewport.height, 0, 1};
        vk.vkCmdSetViewport(frame.commands, 0, 1, &view);
        // The scissor covers the pass area from the origin and is never smaller than 1×1, so a
        // zero-sized area gives 1×1.
        const VkRect2D scissor{{0, 0},
                               {static_cast<uint32_t>(std::max(passArea.width, 1.0f)),
                                static_cast<uint32_t>(std::max(passArea.height, 1.0f))}};
        vk.vkCmdSetScissor(frame.commands, 0, 1, &scissor);
        vk.vkCmdSetBlendConstants(frame.commands, blendFactor);
        dirty.clear(Dirty::DynamicState);
    }
    // The flip inverts the rasterizer's setting. Example: frontCounterClockwise false with a
    // flipped odd strip triangle records counter-clockwise. A null rasterizer means clockwise
    // unless flipped.
    const bool counterClockwise = (rasterizer != nullptr && rasterizer->desc().frontCounterClockwise) != flipFrontFace;
    // An empty optional never equals a bool, so the first draw after a reset always records the
    // front face.
    if (recordedCounterClockwise != counterClockwise) {
        vk.vkCmdSetFrontFace(frame.commands,
                             counterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE);
        recordedCounterClockwise = counterClockwise;
    }
    return true;
}

// Writes one descriptor for each binding of the pipeline layout and pushes them all at once.
// Bindings at or above Binding::vertexSampler read the vertex slots. The rest read the pixel or
// compute slots and views, chosen by compute. Empty bindings push nothing but still record the
// layout.
void Context::pushDescriptors(VkPipelineBindPoint bindPoint, VkPipelineLayout layout,
                              const std::vector<VkDescriptorSetLayoutBinding>& bindings, bool compute)
{
    if (bindings.empty()) {
        pushedLayout = layout;
        return;
    }
    // These are sized up front so the pointers taken into images and buffers stay valid until the
    // push.
    std::vector<VkWriteDescriptorSet> writes(bindings.size());
    std::vector<VkDescriptorImageInfo> images(bindings.size());
    std::vector<VkDescriptorBufferInfo> buffers(bindings.size());
    const ShaderSlots& main = compute ? computeSlots : pixelSlots;
    const std::array<Texture*, 8>& views = compute ? computeViews : pixelViews;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const uint32_t binding = bindings[i].binding;
        VkWriteDescriptorSet& write = writes[i];
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstBinding = binding;
        write.descriptorCount = 1;
        write.descriptorType = bindings[i].descriptorType;
        const bool vertex = binding >= Binding::vertexSampler;
        const ShaderSlots& slots = vertex ? vertexSlots : main;
        switch (bindings[i].descriptorType) {
        case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE: {
            const uint32_t slot = binding - (vertex ? Binding::vertexTexture : Binding::texture);
            const Texture* texture = slot < slots.textures.size() ? slots.textures[slot] : nullptr;
            // An unbound texture or view writes a null image view.
            images[i] = {VK_NULL_HANDLE, texture != nullptr ? texture->sampledView() : VK_NULL_HANDLE,
                         VK_IMAGE_LAYOUT_GENERAL};
            write.pImageInfo = &images[i];
            break;
        }
        case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE: {
            const uint32_t slot = binding - Binding::unorderedAccess;
            const Texture* texture = slot < views.size() ? views[slot] : nullptr;
            images[i] = {VK_NULL_HANDLE, texture != nullptr ? texture->plainView() : VK_NULL_HANDLE,
                         VK_IMAGE_LAYOUT_GENERAL};
            write.pImageInfo = &images[i];
            break;
        }
        case VK_DESCRIPTOR_TYPE_SAMPLER: {
            const uint32_t slot = binding - (vertex ? Binding::vertexSampler : Binding::sampler);
            const SamplerState* sampler = slot < slots.samplers.size() ? slots.samplers[slot] : nullptr;
            // An unbound sampler slot falls back to defaultSampler.
            images[i] = {sampler != nullptr ? sampler->handle() : defaultSampler.handle(), VK_NULL_HANDLE,
                         VK_IMAGE_LAYOUT_GENERAL};
            write.pImageInfo = &images[i];
            break;
        }
        default: {
            // Every other descriptor type is treated as a constant buffer. A bound buffer is
            // uploaded and its slice covers buffer->size() bytes, while an unbound one writes a
            // null buffer.
            const uint32_t slot = binding - (vertex ? Binding::vertexConstantBuffer : Binding::constantBuffer);
            const Buffer* buffer = slot < slots.constantBuffers.size() ? slots.constantBuffers[slot] : nullptr;
            if (buffer != nullptr) {
                const UploadSlice slice = upload(*buffer);
                buffers[i] = {slice.buffer, slice.offset, buffer->size()};
            } else {
                buffers[i] = {VK_NULL_HANDLE, 0, VK_WHOLE_SIZE};
            }
            write.pBufferInfo = &buffers[i];
            break;
        }
        }
    }
    vk.vkCmdPushDescriptorSetKHR(frame.commands, bindPoint, layout, 0, static_cast<uint32_t>(writes.size()),
                                 writes.data());
    pushedLayout = layout;
}

void Context::dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    ++stats.dispatches;
    // Zero groups in any dimension, or no compute shader, records nothing but is still counted.
    if (computeShader == nullptr || x == 0 || y == 0 || z == 0) {
        return;
    }
    const ComputeShader& cs = *computeShader;
    std::vector<Access> uses;
    for (const SpirvBinding& b : cs.reflection().bindings) {
        // Compute textures are indexed by the raw binding, with no base subtracted, unlike
        // graphics.
        if (b.kind == DescriptorKind::SampledImage && b.binding < computeSlots.textures.size() &&
            computeSlots.textures[b.binding] != nullptr) {
            uses.push_back(reading(*computeSlots.textures[b.binding]));
        } else if (b.kind == DescriptorKind::StorageImage &&
                   b.binding - Binding::unorderedAccess < computeViews.size() &&
                   computeViews[b.binding - Binding::unorderedAccess] != nullptr) {
            uses.push_back(writing(*computeViews[b.binding - Binding::unorderedAccess]));
        }
    }
    // Ending any open pass comes first: the dispatch cannot sit inside it, and the pass's target
    // joins the written resources before barriers are decided.
    endPass();
    orderAccesses(uses);
    ComputePipelineKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.shader = cs.id();
    const std::vector<std::pair<uint32_t, VkFormat>> formats = storageFormats(cs, computeViews);
    for (const auto& [binding, format] : formats) {
        key.storageFormats[binding - Binding::unorderedAccess] = format;
    }
    bool created = false;
    const PipelineCache::Entry& entry = pipelines.compute(key, cs, formats, &created);
    stats.pipelinesCreated += created ? 1 : 0;
    if (boundCompute != &entry) {
        vk.vkCmdBindPipeline(frame.commands, VK_PIPELINE_BIND_POINT_COMPUTE, entry.pipeline.get());
        ++stats.pipelineBinds;
        boundCompute = &entry;
        boundGraphics = nullptr;
    }
    if (dirty.test(Dirty::ComputeDescriptors) || pushedLayout != entry.layout) {
        pushDescriptors(VK_PIPELINE_BIND_POINT_COMPUTE, entry.layout, entry.bindings, true);
        dirty.clear(Dirty::ComputeDescriptors).set(Dirty::GraphicsDescriptors);
    }
    vk.vkCmdDispatch(frame.commands, x, y, z);
    recorded();
}

// ---- copies, clears, read-back ----

void Context::copyResource(Texture& destination, const Texture& source)
{
    const Box whole{0, 0, source.width(), source.height()};
    copyRegion(destination, 0, 0, source, whole);
}

void Context::copyRegion(Texture& destination, uint32_t x, uint32_t y, const Texture& source, const Box& box)
{
    // Rejects empty or inverted boxes, boxes past the source, regions past the destination and
    // differing stored pixel sizes. Example: left 4 with right 4 copies nothing.
    if (box.right <= box.left || box.bottom <= box.top || box.right > source.width() || box.bottom > source.height() ||
        x + (box.right - box.left) > destination.width() || y + (box.bottom - box.top) > destination.height() ||
        source.formatInfo().storedBytesPerPixel != destination.formatInfo().storedBytesPerPixel) {
        return;
    }
    // A copy over the whole destination (a clone) writes every texel: no zero fill before it.
    if (x == 0 && y == 0 && box.right - box.left == destination.width() &&
        box.bottom - box.top == destination.height()) {
        discardResource(destination);
    }
    endPass();
    orderAccesses({reading(source), writing(destination)});
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.srcOffset = {static_cast<int32_t>(box.left), static_cast<int32_t>(box.top), 0};
    region.dstSubresource = region.srcSubresource;
    region.dstOffset = {static_cast<int32_t>(x), static_cast<int32_t>(y), 0};
    region.extent = {box.right - box.left, box.bottom - box.top, 1};
    vk.vkCmdCopyImage(frame.commands, source.image(), VK_IMAGE_LAYOUT_GENERAL, destination.image(),
                      VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    recorded();
}

void Context::copyResource(StagingTexture& destination, const Texture& source)
{
    if (destination.width() != source.width() || destination.height() != source.height() ||
        formatInfo(destination.format()).storedBytesPerPixel != source.formatInfo().storedBytesPerPixel) {
        return;
    }
    endPass();
    // A null texture marks this use as the staging buffer, which needs no initialisation.
    orderAccesses({reading(source), {&destination, nullptr, true}});
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {source.width(), source.height(), 1};
    vk.vkCmdCopyImageToBuffer(frame.commands, source.image(), VK_IMAGE_LAYOUT_GENERAL, destination.buffer(), 1,
                              &region);
    // This records the submission serial that map waits on before the CPU reads the buffer.
    destination.lastCopySerial = frame.serial;
    recorded();
}

void Context::clearRenderTarget(Texture& texture, const float color[4])
{
    // Made at the texture's next use (see prepare and commitGraphics), so that a target drawn
    // into next is cleared by its pass's load.
    endPass();
    // clearUnorderedAccessViewFloat takes this same deferred path, treating its values as the
    // colour.
    texture.clearAtNextUse({color[0], color[1], color[2], color[3]});
}

void Context::clearUnorderedAccessViewFloat(Texture& texture, const float values[4])
{
    clearRenderTarget(texture, values);
}

bool Context::prepareReadInPlace(const Texture& texture)
{
    // Reading in place needs mapped rows and a format stored as the caller sees it, that is, with
    // no emulation.
    if (texture.mappedRows().data == nullptr || texture.formatInfo().emulation != FormatEmulation::None) {
        return false;
    }
    endPass();
    orderAccesses({reading(texture)});
    // The barrier makes every earlier device write visible to host reads once this submission's
    // fence signals.
    VkMemoryBarrier memory{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    memory.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    memory.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vk.vkCmdPipelineBarrier(frame.commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                            &memory, 0, nullptr, 0, nullptr);
    recorded();
    return true;
}

MappedTexture Context::map(StagingTexture& staging)
{
    // A serial at or beyond the recording frame's means the copy is not yet submitted, so it is
    // flushed first. reclaim then waits for that submission to complete.
    if (staging.lastCopySerial >= frame.serial) {
        flush();
    }
    reclaim(staging.lastCopySerial);
    const FormatInfo& info = formatInfo(staging.format());
    if (info.emulation == FormatEmulation::None) {
        return {staging.storedBytes(), staging.rowPitch()};
    }
    std::vector<uint8_t>& converted = staging.converted();
    // The converted rows use the staging row pitch. Example: pitch 256 with 4 rows needs 1024
    // bytes, and the data is converted from the stored layout on every map.
    converted.resize(size_t(staging.rowPitch()) * staging.height());
    fromStoredLayout(staging.format(), staging.width(), staging.height(), staging.storedBytes(), converted.data());
    return {converted.data(), staging.rowPitch()};
}

} // namespace Gpu
