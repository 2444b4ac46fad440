#pragma once

#include "gpu/Shader.h"

#include <cstdint>
#include <vector>

namespace Gpu {

// Compiles shader-model-5 HLSL (ps_5_0 / cs_5_0 semantics) into SPIR-V with the layer's register
// bindings. Warnings are errors, as with the strict flags scripts are compiled with. A failure
// throws "D3DCompile() failed" with the compiler's text as note. Thread-safe.
std::vector<uint32_t> compileHlsl(ShaderStage stage, const char* sourceName, const char* text, const char* entryPoint,
                                  const char* place);

} // namespace Gpu
