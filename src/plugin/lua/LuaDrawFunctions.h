#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.draw and obj.drawpoly. The list ends with an empty entry.
extern const luaL_Reg drawObjectFunctions[];

} // namespace Plugin
