#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// rand: deterministic integers per object, seed and frame; registered both as a global and in
// obj. The list ends with an empty entry.
extern const luaL_Reg randomFunctions[];

// The integer in [min, max] (either order) for a seed and a frame.
long long hashRandomInteger(int32_t first, int32_t second, int32_t seed, int32_t frame);

} // namespace Plugin
