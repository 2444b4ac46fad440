/*
 * GpuPass gathers one pass through chained calls: the shader, input textures with their slots,
 * output views, a draw target, constant buffers, blend state and a viewport. It stores only
 * pointers in fixed-size arrays and throws once an array is full. dispatch() or draw() then makes
 * a GpuBindings on the stack, binds everything through it and runs the shader. GpuBindings records
 * each slot as it binds it, and its destructor clears them, so the context is unbound when the run
 * returns or throws. Constant values are written into their buffer when they are named, not when
 * the pass runs.
 */
#include "media/GpuPass.h"

#include "media/ComputeShader.h"
#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "system/Exception.h"

#include <cassert>

namespace Media {

GpuBindings::GpuBindings(Direct3DService& service) : service(service) {}

GpuBindings::GpuBindings() : GpuBindings(System::Singleton<Media::Direct3DService>::get()) {}

GpuBindings::~GpuBindings()
{
    // Clears from the last recorded slot down to the first, using each slot's recorded kind, stage
    // and number. The render target is cleared only after every slot is.
    Gpu::Context& context = *service.context;
    while (count > 0) {
        const Slot& slot = bound[--count];
        switch (slot.kind) {
        case Slot::Input:
            context.setShaderResource(slot.stage, slot.slot, nullptr);
            break;
        case Slot::Constants:
            context.setConstantBuffer(slot.stage, slot.slot, nullptr);
            break;
        case Slot::Output:
            context.setComputeUnorderedAccessView(slot.slot, nullptr);
            break;
        }
    }
    if (targetBound) {
        context.setRenderTarget(nullptr);
    }
}

void GpuBindings::remember(Slot slot)
{
    // Checked before the context is touched: a slot that cannot be recorded is never bound, so the
    // destructor never misses one.
    if (count == bound.size()) {
        throw System::Exception::fromMessage("Media::GpuBindings", "too many slots bound in one pass.");
    }
    bound[count++] = slot;
}

void GpuBindings::input(Gpu::ShaderStage stage, uint32_t slot, const Gpu::Texture& texture)
{
    remember({Slot::Input, stage, slot});
    service.context->setShaderResource(stage, slot, &texture);
}

void GpuBindings::constants(Gpu::ShaderStage stage, uint32_t slot, const Gpu::Buffer& buffer)
{
    remember({Slot::Constants, stage, slot});
    service.context->setConstantBuffer(stage, slot, &buffer);
}

void GpuBindings::output(uint32_t slot, Gpu::Texture& texture)
{
    remember({Slot::Output, Gpu::ShaderStage::Compute, slot});
    service.context->setComputeUnorderedAccessView(slot, &texture);
}

void GpuBindings::target(Gpu::Texture* target, uint32_t firstView, uint32_t viewCount, Gpu::Texture* const* views)
{
    // The target is tracked by a flag, not a Slot, so it does not count toward the 24 recorded
    // slots.
    targetBound = true;
    service.context->setRenderTargetAndUnorderedAccessViews(target, firstView, viewCount, views);
}

void GpuBindings::adoptInput(Gpu::ShaderStage stage, uint32_t slot)
{
    // Records a slot that earlier code bound, without binding it again, so this destructor clears
    // it with the rest.
    remember({Slot::Input, stage, slot});
}

void GpuBindings::adoptTarget()
{
    targetBound = true;
}

GpuPass::GpuPass(ComputeShader& shader)
    : service(System::Singleton<Media::Direct3DService>::get()), computeShader(&shader)
{
}

GpuPass::GpuPass(PixelShader& shader) : service(System::Singleton<Media::Direct3DService>::get()), pixelShader(&shader)
{
}

GpuPass& GpuPass::input(ResourceBuffer& buffer)
{
    return input(buffer.createShaderResourceView());
}

GpuPass& GpuPass::input(const Gpu::Texture& texture)
{
    // Takes the slot after the last input named, not after the highest one. After input(3, a),
    // input(b) lands at slot 4; with no inputs yet it lands at t0.
    return input(inputCount == 0 ? 0 : inputs[inputCount - 1].slot + 1, texture);
}

GpuPass& GpuPass::input(uint32_t slot, ResourceBuffer& buffer)
{
    return input(slot, buffer.createShaderResourceView());
}

GpuPass& GpuPass::input(uint32_t slot, const Gpu::Texture& texture)
{
    if (inputCount == inputs.size()) {
        throw System::Exception::fromMessage("Media::GpuPass::input", "too many inputs in one pass.");
    }
    inputs[inputCount++] = {slot, &texture};
    return *this;
}

GpuPass& GpuPass::output(ResourceBuffer& buffer)
{
    if (outputCount == outputs.size()) {
        throw System::Exception::fromMessage("Media::GpuPass::output", "too many outputs in one pass.");
    }
    // The unordered-access view is created now, when it is named. Outputs take u0, u1, … in naming
    // order.
    outputs[outputCount++] = &buffer.createUnorderedAccessView();
    return *this;
}

GpuPass& GpuPass::target(ResourceBuffer& buffer)
{
    return target(buffer.createRenderTargetView());
}

GpuPass& GpuPass::target(RenderBuffer& buffer)
{
    return target(buffer.createRenderTargetView());
}

GpuPass& GpuPass::target(Gpu::Texture& texture)
{
    drawTarget = &texture;
    return *this;
}

GpuPass& GpuPass::constants(const Gpu::Buffer& buffer)
{
    if (constantCount == maxConstants) {
        throw System::Exception::fromMessage("Media::GpuPass::constants", "too many constant buffers in one pass.");
    }
    constantBuffers[constantCount++] = &buffer;
    return *this;
}

GpuPass& GpuPass::blend(const Gpu::BlendState* state, const float* factor)
{
    blendState = state;
    blendFactor = factor;
    return *this;
}

GpuPass& GpuPass::area(const Gpu::Viewport& rectangle)
{
    drawArea = rectangle;
    hasArea = true;
    return *this;
}

void GpuPass::bindResources(GpuBindings& bindings, Gpu::ShaderStage stage) const
{
    // A constant buffer's slot is its position in the list: the first named goes to b0, the second
    // to b1.
    for (size_t i = 0; i < constantCount; ++i) {
        bindings.constants(stage, static_cast<uint32_t>(i), *constantBuffers[i]);
    }
    for (size_t i = 0; i < inputCount; ++i) {
        bindings.input(stage, inputs[i].slot, *inputs[i].texture);
    }
}

void GpuPass::dispatch(unsigned x, unsigned y, unsigned z)
{
    assert(computeShader != nullptr && "a dispatch needs a compute shader");
    // Lives until the function returns, so every binding is cleared after the dispatch, including
    // when it throws.
    GpuBindings bindings(service);
    bindResources(bindings, Gpu::ShaderStage::Compute);
    for (size_t i = 0; i < outputCount; ++i) {
        bindings.output(static_cast<uint32_t>(i), *outputs[i]);
    }
    computeShader->dispatch(x, y, z);
}

void GpuPass::draw()
{
    assert(pixelShader != nullptr && drawTarget != nullptr && "a draw needs a pixel shader and a target");
    GpuBindings bindings(service);
    bindResources(bindings, Gpu::ShaderStage::Pixel);
    bindings.target(drawTarget);
    // After the target, which sets a viewport covering it.
    if (hasArea) {
        service.context->setViewport(drawArea);
    }
    pixelShader->drawBound(blendState, blendFactor);
}

void GpuPass::writeConstants(Gpu::Buffer& buffer, const void* values, size_t size)
{
    // Static, so it reaches the context through the singleton service rather than a pass's
    // service.
    assert(size == buffer.size() && "constants fill their buffer");
    System::Singleton<Media::Direct3DService>::get().context->updateBuffer(buffer, values);
}

} // namespace Media
