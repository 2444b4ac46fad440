/*
 * Records drawing, compute and transfer commands for one Vulkan queue into a current frame, which
 * is a command buffer, a fence and a serial, and submits it on flush or finish or when recorded()
 * finds it holds commandsPerSubmit commands or uploadBytesPerSubmit of upload data. Submitted
 * frames wait in pending until their fence signals; reclaim then recycles their upload chunks,
 * keeps the frame for reuse and reports the recorded and completed serials to the device. Hazards
 * are tracked with the written and read lists: a resource written earlier, or a read one about to
 * be written, triggers one global memory barrier, which clears both lists. Render passes use
 * dynamic rendering and are ended by barrier, prepare and the layout changes before they record.
 * Textures get the GENERAL layout and their initial contents on first use, and buffers are copied
 * into upload memory once per version and frame.
 */
#include "gpu/Context.h"

#include "gpu/Device.h"
#include "gpu/GpuError.h"

#include <algorithm>
#include <cstring>

namespace Gpu {

namespace {

// Submitting bounds the memory and latency of one command buffer.
constexpr uint32_t commandsPerSubmit = 4096;
// 64 << 20 is 64 MiB of upload memory allocated since the ring last handed over its chunks.
constexpr VkDeviceSize uploadBytesPerSubmit = 64 << 20;
// A flush that leaves more than three frames pending waits for the oldest, so at most three
// submissions are still pending when flush returns.
constexpr size_t framesInFlight = 3;

SamplerDesc defaultSamplerDesc()
{
    SamplerDesc desc;
    desc.filter = Filter::Linear;
    desc.addressU = desc.addressV = desc.addressW = AddressMode::Clamp;
    return desc;
}

// A null texture gives the default Viewport; otherwise the viewport spans the whole texture from
// the origin, e.g. 0, 0, 1920, 1080.
Viewport fullViewport(const Texture* texture)
{
    return texture == nullptr
               ? Viewport{}
               : Viewport{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
}

// Every texture stays in the GENERAL layout from its first use on; a reused one may still be read
// or written by earlier commands.
// From PREINITIALIZED, it keeps what the CPU wrote into a linear image (writes before the submission
// need no barrier of their own).
void toGeneralLayout(const VulkanApi& vk, VkCommandBuffer commands, const Texture& texture,
                     VkImageLayout from = VK_IMAGE_LAYOUT_UNDEFINED)
{
    VkImageMemoryBarrier toGeneral{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    toGeneral.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    toGeneral.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    // With the default UNDEFINED the old contents may be discarded by the transition, which is why
    // prepare fills the texture right after it.
    toGeneral.oldLayout = from;
    toGeneral.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    toGeneral.srcQueueFamilyIndex = toGeneral.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toGeneral.image = texture.image();
    toGeneral.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Waits for every earlier write at all stages, so the transition comes after any earlier use
    // of the image, whatever recorded it.
    vk.vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                            nullptr, 0, nullptr, 1, &toGeneral);
    // The texture remembers the layout, so texelsToWriteInPlace does not transition it a second
    // time.
    texture.markGeneralLayout();
}

} // namespace

Context::Context(Device& device)
    : device(device), vk(device.api()), ring(device), pipelines(device), defaultSampler(device, defaultSamplerDesc())
{
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Lets beginFrame reset a single reused command buffer with vkResetCommandBuffer instead of
    // resetting the whole pool.
    info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    info.queueFamilyIndex = device.queueFamily();
    VkCommandPool handle = VK_NULL_HANDLE;
    checkVk(vk.vkCreateCommandPool(device.handle(), &info, nullptr, &handle), "vkCreateCommandPool",
            "Gpu::Context::Context");
    pool = CommandPoolHandle(&vk, device.handle(), handle);
    // The first frame gets serial 1 and each submission adds one, so every real serial is above
    // the 0 that reclaim(0) passes to mean no waiting.
    frame.serial = 1;
    // A context always has an open command buffer to record into; beginFrame opens the first one.
    beginFrame();
}

Context::~Context()
{
    // finish submits what was recorded and waits for every pending frame, so no fence or upload
    // chunk is still in use by the queue when the members are destroyed.
    finish();
    // flush has already begun a fresh command buffer; it is ended here without being submitted.
    vk.vkEndCommandBuffer(frame.commands);
}

void Context::beginFrame()
{
    constexpr const char* place = "Gpu::Context::beginFrame";
    if (!spareFrames.empty()) {
        // The serial the caller already set on the current frame is kept over the spare frame's
        // old one.
        const uint64_t serial = frame.serial;
        frame = std::move(spareFrames.back());
        spareFrames.pop_back();
        frame.serial = serial;
        checkVk(vk.vkResetCommandBuffer(frame.commands, 0), "vkResetCommandBuffer", place);
        VkFence fence = frame.fence.get();
        // The spare's fence was signalled when reclaim collected it and must be unsignalled before
        // its next submit.
        checkVk(vk.vkResetFences(device.handle(), 1, &fence), "vkResetFences", place);
    } else {
        VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        info.commandPool = pool.get();
        info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        info.commandBufferCount = 1;
        checkVk(vk.vkAllocateCommandBuffers(device.handle(), &info, &frame.commands), "vkAllocateCommandBuffers",
                place);
        // A new fence starts unsignalled, ready for the first vkQueueSubmit.
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        VkFence fence = VK_NULL_HANDLE;
        checkVk(vk.vkCreateFence(device.handle(), &fenceInfo, nullptr, &fence), "vkCreateFence", place);
        frame.fence = FenceHandle(&vk, device.handle(), fence);
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    checkVk(vk.vkBeginCommandBuffer(frame.commands, &begin), "vkBeginCommandBuffer", place);
    // Bound pipelines, the pushed layout and every dirty bit are forgotten so the first draw in
    // the new buffer binds everything again; hazard lists and buffer uploads are per command
    // buffer, so they start empty.
    commandsInFrame = 0;
    boundGraphics = nullptr;
    boundCompute = nullptr;
    pushedLayout = VK_NULL_HANDLE;
    dirty = dirtyAll;
    recordedCounterClockwise.reset();
    written.clear();
    read.clear();
    uploads.clear();
}

void Context::reclaim(uint64_t waitSerial)
{
    // Frames are collected oldest first: those up to waitSerial are waited for, later ones are
    // taken only if their fence has already signalled, and the first unfinished one stops the
    // loop.
    while (!pending.empty()) {
        Frame& oldest = pending.front();
        VkFence fence = oldest.fence.get();
        if (oldest.serial <= waitSerial) {
            ++stats.fenceWaits;
            checkVk(vk.vkWaitForFences(device.handle(), 1, &fence, VK_TRUE, UINT64_MAX), "vkWaitForFences",
                    "Gpu::Context::reclaim");
        } else if (vk.vkGetFenceStatus(device.handle(), fence) != VK_SUCCESS) {
            break;
        }
        // pending is in submission order, so completedSerial only rises.
        completedSerial = oldest.serial;
        // A finished frame's upload chunks can be written again by later recordings.
        ring.recycle(oldest.chunks);
        oldest.chunks.clear();
        spareFrames.push_back(std::move(oldest));
        pending.pop_front();
    }
    // E.g. recording frame 7 with frame 6 still on the queue reports 7 and 5.
    device.setSerials(frame.serial, completedSerial);
}

void Context::flush()
{
    // With nothing recorded nothing is submitted and the serial stays, but finished frames are
    // still collected.
    if (commandsInFrame == 0) {
        reclaim(0);
        return;
    }
    // An open render pass must end before its command buffer does.
    endPass();
    constexpr const char* place = "Gpu::Context::flush";
    checkVk(vk.vkEndCommandBuffer(frame.commands), "vkEndCommandBuffer", place);
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &frame.commands;
    {
        // The queue is reached through the device, so the submit is made under the device's queue
        // mutex.
        std::lock_guard lock(device.queueMutex());
        checkVk(vk.vkQueueSubmit(device.queue(), 1, &submit, frame.fence.get()), "vkQueueSubmit", place);
    }
    ++stats.submits;
    // The upload memory written for this frame goes with it and is recycled only once its fence
    // signals.
    frame.chunks = ring.takeUsedChunks();
    const uint64_t next = frame.serial + 1;
    pending.push_back(std::move(frame));
    // The submitted frame now lives in pending; the current frame starts empty with the next
    // serial, and beginFrame gives it a spare or new command buffer and fence.
    frame = Frame{};
    frame.serial = next;
    // E.g. a fourth pending frame makes reclaim wait for the oldest one's fence; with three or
    // fewer only already finished frames are collected.
    reclaim(pending.size() > framesInFlight ? pending.front().serial : 0);
    beginFrame();
}

void Context::finish()
{
    flush();
    // Every submitted frame has a serial below the new current one, so this waits for all of them
    // and pending is empty afterwards.
    reclaim(frame.serial);
}

void Context::recorded()
{
    ++commandsInFrame;
    // E.g. the 4096th recorded command, or 64 MiB of uploads since the ring last handed over its
    // chunks, submits the frame and starts a new one.
    if (commandsInFrame >= commandsPerSubmit || ring.bytesSinceTake() >= uploadBytesPerSubmit) {
        flush();
    }
}

// ---- barriers and render passes ----

bool Context::needsBarrier(const void* resource, bool write) const
{
    // A resource written since the last barrier needs one before any further use; a resource only
    // read needs one only before a write, and a read after reads never does.
    if (std::find(written.begin(), written.end(), resource) != written.end()) {
        return true;
    }
    return write && std::find(read.begin(), read.end(), resource) != read.end();
}

const ContextStatistics& Context::statistics() const
{
    // The creation counts are read fresh from the device and ring on each call; the other counters
    // are kept up as commands are recorded.
    stats.texturesCreated = device.texturesCreated();
    stats.stagingTexturesCreated = device.stagingTexturesCreated();
    stats.uploadChunksCreated = ring.chunksCreated();
    return stats;
}

void Context::access(const void* resource, bool write)
{
    std::vector<const void*>& list = write ? written : read;
    // Each resource appears at most once per list, so the lists grow with distinct resources
    // rather than with uses.
    if (std::find(list.begin(), list.end(), resource) == list.end()) {
        list.push_back(resource);
    }
}

void Context::orderAccesses(const std::vector<Access>& uses)
{
    bool hazard = false;
    // Textures are initialized before the hazard check, since prepare may itself record a clear or
    // copy and a barrier.
    for (const Access& use : uses) {
        if (use.texture != nullptr) {
            prepare(*use.texture);
        }
    }
    for (const Access& use : uses) {
        // One barrier covers every hazard of the whole set of uses.
        hazard = hazard || needsBarrier(use.resource, use.write);
    }
    if (hazard) {
        barrier();
    }
    for (const Access& use : uses) {
        // The uses are recorded only after the barrier, which would otherwise have cleared them.
        access(use.resource, use.write);
        if (use.texture != nullptr) {
            // markUsed lets texelsToWriteInPlace tell whether queued commands still use the image.
            use.texture->markUsed(frame.serial);
        }
    }
}

void Context::barrier()
{
    // The pass is ended so that the barrier is recorded outside it.
    endPass();
    VkMemoryBarrier memory{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    memory.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    memory.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vk.vkCmdPipelineBarrier(frame.commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0,
                            1, &memory, 0, nullptr, 0, nullptr);
    ++stats.barriers;
    // After the barrier every earlier access is ordered, so tracking starts over.
    written.clear();
    read.clear();
}

void Context::endPass()
{
    if (!rendering) {
        return;
    }
    vk.vkCmdEndRendering(frame.commands);
    rendering = false;
    if (passTarget != nullptr) {
        // Ending the pass records its target as written, so a later read or write of it gets a
        // barrier.
        access(passTarget, true);
    }
    passTarget = nullptr;
}

Viewport Context::wantedPassArea() const
{
    const Texture* sized = target;
    // The render target sizes the pass; without one the first non-null pixel view does, e.g. no
    // target and views null, A, B give A's size.
    for (const Texture* view : pixelViews) {
        sized = sized != nullptr ? sized : view;
    }
    return fullViewport(sized);
}

void Context::endPassIfTargetChanged()
{
    const Viewport area = wantedPassArea();
    // A pass is kept across draws only while its target and its width and height stay the same.
    if (rendering && (passTarget != target || passArea.width != area.width || passArea.height != area.height)) {
        endPass();
    }
}

void Context::beginPass(const VkClearColorValue* targetFill)
{
    endPassIfTargetChanged();
    // The open pass already matches, so the draw joins it.
    if (rendering) {
        return;
    }
    const Viewport area = wantedPassArea();
    // A target written since the last barrier, or read since then, needs a barrier before it is
    // drawn into.
    if (target != nullptr && needsBarrier(target, true)) {
        barrier();
    }
    VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    // Without a target the render area reaches the viewport's far edge, e.g. a sized area of width
    // 100 with a viewport at x 50 and width 100 gives 150; zero is raised to 1.
    const uint32_t width = static_cast<uint32_t>(std::max(area.width, viewport.x + viewport.width));
    const uint32_t height = static_cast<uint32_t>(std::max(area.height, viewport.y + viewport.height));
    info.renderArea = {{0, 0}, {std::max(width, 1u), std::max(height, 1u)}};
    info.layerCount = 1;
    if (target != nullptr) {
        attachment.imageView = target->plainView();
        attachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        // With a fill the target is cleared when the pass begins; otherwise its contents are kept.
        attachment.loadOp = targetFill != nullptr ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        if (targetFill != nullptr) {
            attachment.clearValue.color = *targetFill;
        }
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // With a target the render area is always the target's whole size, whatever the viewport.
        info.renderArea.extent = {target->width(), target->height()};
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &attachment;
        target->markUsed(frame.serial);
    }
    vk.vkCmdBeginRendering(frame.commands, &info);
    ++stats.renderPasses;
    rendering = true;
    passTarget = target;
    passArea = area;
    // Dynamic state does not carry into a new pass, so it is set again at the next draw.
    dirty.set(Dirty::DynamicState);
}

VkClearColorValue Context::initialFill(const Texture& texture)
{
    // Fresh textures read as zero rather than old memory; formats without alpha read opaque, an
    // alpha-only format has no colour.
    VkClearColorValue value{};
    const std::array<float, 4>& color = texture.initialColor();
    std::copy(color.begin(), color.end(), value.float32);
    switch (texture.formatInfo().emulation) {
    case FormatEmulation::AlphaOnly:
        // E.g. an initial colour of 1, 0.5, 0, 0.8 on an alpha-only format becomes 0, 0, 0, 0.8.
        value.float32[0] = value.float32[1] = value.float32[2] = 0;
        break;
    case FormatEmulation::OpaqueAlpha:
        // On a format without alpha the same colour becomes 1, 0.5, 0, 1.
        value.float32[3] = 1;
        break;
    default:
        break;
    }
    return value;
}

void Context::prepare(const Texture& texture)
{
    // Only a texture not yet given contents is filled; later calls return at once.
    if (!texture.needsInitialization()) {
        return;
    }
    // Clears and copies are recorded outside a render pass.
    endPass();
    // A texture cleared again after earlier commands used it.
    if (needsBarrier(&texture, true)) {
        barrier();
    }
    toGeneralLayout(vk, frame.commands, texture);
    const std::vector<uint8_t>& bytes = texture.initialBytes();
    // The texture's own initial bytes are copied from a 16-byte-aligned upload slice; without them
    // the image is cleared to its initial colour.
    if (!bytes.empty()) {
        const UploadSlice slice = ring.allocate(bytes.size(), 16);
        std::memcpy(slice.data, bytes.data(), bytes.size());
        VkBufferImageCopy region{};
        region.bufferOffset = slice.offset;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {texture.width(), texture.height(), 1};
        vk.vkCmdCopyBufferToImage(frame.commands, slice.buffer, texture.image(), VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    } else {
        const VkClearColorValue fill = initialFill(texture);
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vk.vkCmdClearColorImage(frame.commands, texture.image(), VK_IMAGE_LAYOUT_GENERAL, &fill, 1, &range);
    }
    texture.markInitialized();
    texture.markUsed(frame.serial);
    // The fill counts as a write, so the first later use that reads the texture gets a barrier.
    access(&texture, true);
    // Counted without recorded(), so preparing never submits the frame in the middle of a draw;
    // the next recorded() call sees the higher count.
    ++commandsInFrame;
}

void Context::updateTexture(Texture& texture, const void* data, uint32_t rowPitch)
{
    writeTexture(texture, [&](uint8_t* rows) {
        // A rowPitch of 0 means the caller's rows use the pitch that callerRowPitch gives for the
        // format and width.
        toStoredLayout(texture.format(), texture.width(), texture.height(), data,
                       rowPitch != 0 ? rowPitch : callerRowPitch(texture.format(), texture.width()), rows);
    });
}

uint8_t* Context::texelsToWriteInPlace(Texture& texture)
{
    // A texture without in-place texels gives null.
    if (texture.texelsInPlace() == nullptr) {
        return nullptr;
    }
    // A pass drawing into it goes on into the image it had.
    if (rendering && passTarget == &texture) {
        endPass();
    }
    // Collecting finished frames first raises completedSerial, so the current image is found idle
    // more often.
    reclaim(0);
    // E.g. last used in frame 8 with frame 7 completed: queued commands may still read the image.
    if (texture.lastUse() > completedSerial) {
        // Commands recorded or submitted still use its image: they keep it, later ones get another.
        if (!texture.moveToIdleImage(completedSerial)) {
            // No idle image could be had, so the caller gets null.
            return nullptr;
        }
        // The texture's image changed, so the descriptors of both pipelines are written again
        // before the next draw or dispatch.
        dirty.set({Dirty::GraphicsDescriptors, Dirty::ComputeDescriptors});
    }
    if (!texture.inGeneralLayout()) {
        endPass();
        toGeneralLayout(vk, frame.commands, texture, VK_IMAGE_LAYOUT_PREINITIALIZED);
        texture.markUsed(frame.serial);
        ++commandsInFrame;
    }
    // The in-place texels count as the texture's contents, so prepare will not clear over them.
    texture.markInitialized();
    ++stats.texturesWrittenInPlace;
    return texture.texelsInPlace();
}

uint8_t* Context::recordTextureUpload(Texture& texture)
{
    // Every texel is written below: a zero fill first would be a whole pass for nothing (a movie's
    // frame comes this way every frame).
    discardResource(texture);
    // The upload counts as a write of the texture, so a barrier comes first if it was read or
    // written since the last one.
    orderAccesses({writing(texture)});
    const FormatInfo& info = texture.formatInfo();
    // E.g. 1920 by 1080 at 4 stored bytes per pixel is 8,294,400 bytes; the region's row length of
    // 0 reads them as tightly packed rows from the returned pointer.
    const VkDeviceSize size = VkDeviceSize(texture.width()) * texture.height() * info.storedBytesPerPixel;
    const UploadSlice slice = ring.allocate(size, 16);
    VkBufferImageCopy region{};
    region.bufferOffset = slice.offset;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {texture.width(), texture.height(), 1};
    vk.vkCmdCopyBufferToImage(frame.commands, slice.buffer, texture.image(), VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    return slice.data;
}

void Context::discardResource(Texture& texture)
{
    // Moves a fresh texture into GENERAL without filling it, so its contents are undefined until
    // written.
    if (!texture.needsInitialization()) {
        return;
    }
    endPass();
    toGeneralLayout(vk, frame.commands, texture);
    texture.markInitialized();
    texture.markUsed(frame.serial);
    ++commandsInFrame;
}

// ---- state ----

void Context::setRenderTarget(Texture* texture)
{
    setRenderTargetAndUnorderedAccessViews(texture, 0, 0, nullptr);
}

void Context::setRenderTargetAndUnorderedAccessViews(Texture* texture, uint32_t firstSlot, uint32_t count,
                                                     Texture* const* views)
{
    target = texture;
    pixelViews.fill(nullptr);
    // Views whose slot would pass the end of pixelViews are ignored, and every slot not given here
    // is reset to null.
    for (uint32_t i = 0; i < count && firstSlot + i < pixelViews.size(); ++i) {
        pixelViews[firstSlot + i] = views[i];
    }
    Texture* sized = texture;
    // The viewport covers the target or, without one, the first non-null view given; a later
    // setViewport replaces it.
    for (uint32_t i = 0; sized == nullptr && i < count; ++i) {
        sized = views[i];
    }
    viewport = fullViewport(sized);
    dirty.set({Dirty::DynamicState, Dirty::GraphicsDescriptors});
}

void Context::setViewport(const Viewport& value)
{
    viewport = value;
    dirty.set(Dirty::DynamicState);
}

void Context::setBlendState(const BlendState* state, const float* factor)
{
    ++stats.blendStateSets;
    blend = state;
    const float ones[4] = {1, 1, 1, 1};
    // A null factor means all ones.
    std::memcpy(blendFactor, factor != nullptr ? factor : ones, sizeof(blendFactor));
    dirty.set(Dirty::DynamicState);
}

void Context::setRasterizerState(const RasterizerState* state)
{
    ++stats.rasterizerStateSets;
    rasterizer = state;
    // The recorded front-face value is cleared so the next draw sets it again.
    recordedCounterClockwise.reset();
}

void Context::setVertexShader(const VertexShader* shader)
{
    ++stats.vertexShaderSets;
    vertexShader = shader;
    dirty.set(Dirty::VertexBuffer);
}

void Context::setPixelShader(const PixelShader* shader)
{
    ++stats.pixelShaderSets;
    pixelShader = shader;
}

void Context::setComputeShader(const ComputeShader* shader)
{
    ++stats.computeShaderSets;
    computeShader = shader;
}

void Context::setPrimitiveTopology(Topology value)
{
    topology = value;
}

void Context::setVertexBuffer(const Buffer* buffer, uint32_t stride, uint32_t offset)
{
    vertexBuffer = buffer;
    vertexStride = stride;
    vertexOffset = offset;
    dirty.set(Dirty::VertexBuffer);
}

void Context::setShaderResource(ShaderStage stage, uint32_t slot, const Texture* texture)
{
    // Any stage other than vertex and pixel uses the compute slots; an out-of-range slot is
    // ignored without error.
    ShaderSlots& slots = stage == ShaderStage::Vertex  ? vertexSlots
                         : stage == ShaderStage::Pixel ? pixelSlots
                                                       : computeSlots;
    if (slot < slots.textures.size()) {
        slots.textures[slot] = texture;
        dirty.set(descriptorsOf(stage));
    }
}

void Context::setSampler(ShaderStage stage, uint32_t slot, const SamplerState* sampler)
{
    ++stats.samplerSets;
    ShaderSlots& slots = stage == ShaderStage::Vertex  ? vertexSlots
                         : stage == ShaderStage::Pixel ? pixelSlots
                                                       : computeSlots;
    if (slot < slots.samplers.size()) {
        slots.samplers[slot] = sampler;
        dirty.set(descriptorsOf(stage));
    }
}

void Context::setConstantBuffer(ShaderStage stage, uint32_t slot, const Buffer* buffer)
{
    ShaderSlots& slots = stage == ShaderStage::Vertex  ? vertexSlots
                         : stage == ShaderStage::Pixel ? pixelSlots
                                                       : computeSlots;
    if (slot < slots.constantBuffers.size()) {
        slots.constantBuffers[slot] = buffer;
        dirty.set(descriptorsOf(stage));
    }
}

void Context::setComputeUnorderedAccessView(uint32_t slot, Texture* texture)
{
    if (slot < computeViews.size()) {
        computeViews[slot] = texture;
        dirty.set(Dirty::ComputeDescriptors);
    }
}

void Context::updateBuffer(Buffer& buffer, const void* data)
{
    buffer.write(data);
    // The new version is uploaded at the next draw that reads it.
    dirty.set({Dirty::GraphicsDescriptors, Dirty::ComputeDescriptors});
    // The bound vertex buffer is bound again as well, so the next draw reads the new version's
    // upload.
    if (&buffer == vertexBuffer) {
        dirty.set(Dirty::VertexBuffer);
    }
}

UploadSlice Context::upload(const Buffer& buffer)
{
    // uploads is cleared by beginFrame, so an entry holds at most one upload of the current frame.
    UploadedBuffer& entry = uploads[&buffer];
    // E.g. drawing twice with version 12 in one frame copies once, while updating to version 13
    // between the draws copies twice.
    if (entry.version != buffer.version() || entry.serial != frame.serial) {
        // Aligned to the device's minimum uniform buffer offset alignment, so the slice can be
        // bound as a constant buffer.
        entry.slice = ring.allocate(buffer.size(), device.capabilities().minUniformBufferOffsetAlignment);
        std::memcpy(entry.slice.data, buffer.data(), buffer.size());
        entry.version = buffer.version();
        entry.serial = frame.serial;
    }
    return entry.slice;
}

} // namespace Gpu
