#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// The script functions that need no image: information, text out, colours, bit operations,
// curves and rotation. Each list ends with an empty entry.
extern const luaL_Reg basicObjectFunctions[];
extern const luaL_Reg basicGlobalFunctions[];

} // namespace Plugin
