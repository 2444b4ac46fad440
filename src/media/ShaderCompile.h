#pragma once

#include <array>
#include <cstddef>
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

// A built-in shader's SPIR-V words as its generated header holds them: a table of these loads an
// array of shaders in one loop.
struct ShaderWords {
    template <size_t N> constexpr ShaderWords(const uint32_t (&words)[N]) : code(words), size(N) {}
    const uint32_t* code;
    size_t size;
};

// Loads shaders[i] from words[i].
template <class Shader, size_t N> void loadShaders(std::array<Shader, N>& shaders, const ShaderWords (&words)[N])
{
    for (size_t i = 0; i < N; ++i) {
        shaders[i].loadFromMemory(words[i].code, words[i].size);
    }
}

} // namespace Media
