/*
 * Builds the four copy pixel shaders from compiled word arrays on one device, together with a
 * rasterizer state, and hands out the start-up instance.
 */
#include "media/CopyShaders.h"

#include "media/Direct3DService.h"
#include "shader/StateLists.h"
#include "system/Singleton.h"

#include "shaders/CopyOpaque_ps.h"
#include "shaders/CopyPlain_ps.h"
#include "shaders/PremultipliedClamp_ps.h"
#include "shaders/Unpremultiply_ps.h"

#include <cassert>
#include <vector>

namespace Media {

namespace {

// Copies the N words of the compiled array into the vector the shader is built from.
template <size_t N> std::unique_ptr<Gpu::PixelShader> load(Gpu::Device& device, const uint32_t (&code)[N])
{
    return std::make_unique<Gpu::PixelShader>(device, std::vector<uint32_t>(code, code + N));
}

} // namespace

CopyShaders::CopyShaders() : CopyShaders(*Direct3DService::Get().device) {}

CopyShaders::CopyShaders(Gpu::Device& device)
    : plain(load(device, CopyPlain_ps)), opaque(load(device, CopyOpaque_ps)), straight(load(device, Unpremultiply_ps)),
      clamped(load(device, PremultipliedClamp_ps)), rasterizer(Shader::RasterizerStateList::describe(0))
{
}

CopyShaders::~CopyShaders() = default;

CopyShaders& CopyShaders::Get()
{
    // Get only returns the instance the singleton already holds; it never creates one.
    assert(System::Singleton<CopyShaders>::instance != nullptr);
    return *System::Singleton<CopyShaders>::instance;
}

} // namespace Media
