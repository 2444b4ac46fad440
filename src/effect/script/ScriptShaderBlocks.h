#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Effect {

// One HLSL block of a script text: a Lua block comment whose first line is "--[[pixelshader" or
// "--[[computeshader". The name is the entry point and the key the script runs it by.
struct ScriptShaderBlock {
    bool compute = false;
    std::string name;
    std::string body;
};

// The blocks in text order. The scan ends at a block whose "]]" is missing or whose body is
// empty; the blocks before it are kept.
std::vector<ScriptShaderBlock> scanShaderBlocks(std::string_view text);

} // namespace Effect
