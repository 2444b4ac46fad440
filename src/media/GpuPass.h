#pragma once

#include "gpu/Context.h"
#include "gpu/Shader.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Media {

class ComputeShader;
class Direct3DService;
class PixelShader;
class RenderBuffer;
class ResourceBuffer;

// Slots bound for one pass, unbound in reverse when it goes (also when the pass throws), so no
// texture stays bound past the pass: the next pass may write what this one read, and a texture
// that goes back to the pool must be bound nowhere. For draws that are no full-target quad (the
// object passes' vertex lists), which bind this way and draw themselves. Under the GPU lock.
class GpuBindings {
public:
    explicit GpuBindings(Direct3DService& service);
    GpuBindings();
    ~GpuBindings();
    GpuBindings(const GpuBindings&) = delete;
    GpuBindings& operator=(const GpuBindings&) = delete;

    void input(Gpu::ShaderStage stage, uint32_t slot, const Gpu::Texture& texture);
    void constants(Gpu::ShaderStage stage, uint32_t slot, const Gpu::Buffer& buffer);
    // A compute unordered-access view.
    void output(uint32_t slot, Gpu::Texture& texture);
    // The target (null: none) with pixel-stage unordered-access views from slot firstView; with no
    // target the viewport covers the first view.
    void target(Gpu::Texture* target, uint32_t firstView = 0, uint32_t viewCount = 0,
                Gpu::Texture* const* views = nullptr);
    // A slot or the target that a step before bound for this pass, unbound with the rest.
    void adoptInput(Gpu::ShaderStage stage, uint32_t slot);
    void adoptTarget();

private:
    struct Slot {
        enum Kind : uint8_t { Input, Constants, Output } kind;
        Gpu::ShaderStage stage;
        uint32_t slot;
    };
    static constexpr size_t maxSlots = 24;

    void remember(Slot slot);

    Direct3DService& service;
    std::array<Slot, maxSlots> bound{};
    size_t count = 0;
    bool targetBound = false;
};

// One pass of an effect: the effect describes it (the shader, the textures it reads at t0, t1, …,
// what it writes: unordered-access views u0, … or a render target, the constants at b0, b1, … in
// the order named, and the
// thread groups of a dispatch) and dispatch() or draw() binds it, runs it and unbinds it.
//     GpuPass(shader).constants(*buffer, values).input(image).output(result).dispatch(groups, rows);
// The textures are taken when they are named (a shared picture is copied when named as written).
// Under the GPU lock; the references must outlive the pass.
class GpuPass {
public:
    static constexpr size_t maxInputs = 8;
    static constexpr size_t maxOutputs = 8;
    static constexpr size_t maxConstants = 2;

    explicit GpuPass(ComputeShader& shader);
    explicit GpuPass(PixelShader& shader);

    // Read at the next slot: after the last one named, t0 for the first.
    GpuPass& input(ResourceBuffer& buffer);
    GpuPass& input(const Gpu::Texture& texture);
    GpuPass& input(uint32_t slot, ResourceBuffer& buffer);
    GpuPass& input(uint32_t slot, const Gpu::Texture& texture);
    // Written by a dispatch at the next unordered-access slot.
    GpuPass& output(ResourceBuffer& buffer);
    // Drawn into by draw().
    GpuPass& target(ResourceBuffer& buffer);
    GpuPass& target(RenderBuffer& buffer);
    GpuPass& target(Gpu::Texture& texture);
    // At the next constant slot. The values are written into the buffer now; a struct that mirrors
    // the shader's cbuffer, of the buffer's size.
    template <class T> GpuPass& constants(Gpu::Buffer& buffer, const T& values)
    {
        writeConstants(buffer, &values, sizeof(T));
        return constants(buffer);
    }
    // A buffer written before, as it is.
    GpuPass& constants(const Gpu::Buffer& buffer);
    // Null: blending off. The factor, when given, is set with the state.
    GpuPass& blend(const Gpu::BlendState* state, const float* factor = nullptr);
    // Draws over this rectangle of the target only (shaders that read by SV_Position).
    GpuPass& area(const Gpu::Viewport& rectangle);

    void dispatch(unsigned x, unsigned y = 1, unsigned z = 1);
    void draw();

    // Writes a constant buffer outside a pass; size must be the buffer's.
    static void writeConstants(Gpu::Buffer& buffer, const void* values, size_t size);

private:
    struct Input {
        uint32_t slot;
        const Gpu::Texture* texture;
    };

    void bindResources(GpuBindings& bindings, Gpu::ShaderStage stage) const;

    Direct3DService& service;
    ComputeShader* computeShader = nullptr;
    PixelShader* pixelShader = nullptr;
    std::array<Input, maxInputs> inputs{};
    size_t inputCount = 0;
    std::array<Gpu::Texture*, maxOutputs> outputs{};
    size_t outputCount = 0;
    Gpu::Texture* drawTarget = nullptr;
    std::array<const Gpu::Buffer*, maxConstants> constantBuffers{};
    size_t constantCount = 0;
    const Gpu::BlendState* blendState = nullptr;
    const float* blendFactor = nullptr;
    Gpu::Viewport drawArea;
    bool hasArea = false;
};

// Writes a constant buffer outside a pass (one that several passes share).
template <class T> void writeConstants(Gpu::Buffer& buffer, const T& values)
{
    GpuPass::writeConstants(buffer, &values, sizeof(T));
}

} // namespace Media
