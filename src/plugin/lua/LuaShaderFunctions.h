#pragma once

#include "plugin/lua/LuaModule.h"

#include <vector>

namespace Plugin {

// obj.pixelshader and obj.computeshader over the shader blocks of the running script's file.
// The list ends with an empty entry.
extern const luaL_Reg shaderObjectFunctions[];

// The constants a shader gets at b0: the values padded with zeros to whole 16-byte rows.
std::vector<float> padShaderConstants(std::vector<float> values);

} // namespace Plugin
