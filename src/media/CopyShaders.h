#pragma once

#include "gpu/Shader.h"
#include "gpu/State.h"

#include <memory>

namespace Gpu {
class Device;
}

namespace Media {

// The full-target copy shaders that texture copies and read-backs convert formats with, and the
// no-cull rasterizer state they draw with. Created once after the Direct3D service on the UI
// thread, destroyed before it; the render threads only draw with them.
class CopyShaders {
public:
    // The start-up holder's: on the Direct3D service's device.
    CopyShaders();
    explicit CopyShaders(Gpu::Device& device);
    ~CopyShaders();
    CopyShaders(const CopyShaders&) = delete;
    CopyShaders& operator=(const CopyShaders&) = delete;

    // The singleton built at start-up.
    static CopyShaders& Get();

    // c
    const Gpu::PixelShader& plainCopy() const { return *plain; }
    // (c.rgb, 1)
    const Gpu::PixelShader& opaqueCopy() const { return *opaque; }
    // (c.rgb / c.a, c.a)
    const Gpu::PixelShader& unpremultiply() const { return *straight; }
    // each channel clamped into 0..c.a
    const Gpu::PixelShader& premultipliedClamp() const { return *clamped; }
    const Gpu::RasterizerState& noCull() const { return rasterizer; }

private:
    std::unique_ptr<Gpu::PixelShader> plain;
    std::unique_ptr<Gpu::PixelShader> opaque;
    std::unique_ptr<Gpu::PixelShader> straight;
    std::unique_ptr<Gpu::PixelShader> clamped;
    Gpu::RasterizerState rasterizer;
};

} // namespace Media
