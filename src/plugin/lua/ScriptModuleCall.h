#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.module: a table of C closures over the functions of a loaded script module. The list ends
// with an empty entry.
extern const luaL_Reg moduleObjectFunctions[];

} // namespace Plugin
