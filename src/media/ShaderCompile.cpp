/*
 * Maps a shader model 5 target name to a pipeline stage and passes the HLSL source to the GPU
 * layer's compiler, which returns the SPIR-V words. A target other than the three accepted ones
 * throws before anything is compiled.
 */
#include "media/ShaderCompile.h"

#include "gpu/ShaderCompiler.h"
#include "system/Exception.h"

#include <cstring>

namespace Media {

std::vector<uint32_t> ShaderCompile::compileFromMemory(const char* sourceName, const char* sourceText,
                                                       const char* entryPoint, const char* target)
{
    constexpr const char* place = "Media::ShaderCompile::compileFromMemory";
    // Pixel is the default, and it is kept only when the target is exactly "ps_5_0".
    Gpu::ShaderStage stage = Gpu::ShaderStage::Pixel;
    if (std::strcmp(target, "cs_5_0") == 0) {
        stage = Gpu::ShaderStage::Compute;
    } else if (std::strcmp(target, "vs_5_0") == 0) {
        stage = Gpu::ShaderStage::Vertex;
    } else if (std::strcmp(target, "ps_5_0") != 0) {
        // The target text goes into the exception as its note.
        throw System::Exception::fromMessage(place, "D3DCompile() failed", target);
    }
    return Gpu::compileHlsl(stage, sourceName, sourceText, entryPoint, place);
}

} // namespace Media
