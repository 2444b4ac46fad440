#pragma once

#include <cstdint>
#include <vector>

namespace Media {

// The polymorphic base of the shader objects.
class ShaderBase {
public:
    virtual ~ShaderBase() = default;
};

// The run-time HLSL compiler as the shader objects use it: shader model 5 targets, strict, and
// warnings as errors. A failure throws "D3DCompile() failed" with the compiler's text as note.
class ShaderCompile {
public:
    // target: "ps_5_0", "cs_5_0" or "vs_5_0". Returns SPIR-V words.
    static std::vector<uint32_t> compileFromMemory(const char* sourceName, const char* sourceText,
                                                   const char* entryPoint, const char* target);
};

} // namespace Media
