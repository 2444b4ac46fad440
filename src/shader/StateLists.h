#pragma once

#include "gpu/State.h"
#include "shader/LazyStateList.h"

namespace Gpu {
class Device;
}

namespace Shader {

// The 22 shared blend states: render target 0, all channels written.
class BlendStateList : public LazyStateList<Gpu::BlendState, 22> {
public:
    BlendStateList();
    // The descriptor of entry index, for tests and for pipelines made without the list.
    static Gpu::BlendDesc describe(size_t index);
};

// The 8 shared samplers: level 0 only, no anisotropy.
class SamplerStateList : public LazyStateList<Gpu::SamplerState, 8> {
public:
    explicit SamplerStateList(Gpu::Device& device);
    static Gpu::SamplerDesc describe(size_t index);
};

// The 3 shared rasterizer states: clockwise front faces, depth clipping on.
class RasterizerStateList : public LazyStateList<Gpu::RasterizerState, 3> {
public:
    RasterizerStateList();
    static Gpu::RasterizerDesc describe(size_t index);
};

} // namespace Shader
