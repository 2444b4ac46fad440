#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.effect: the object's following filters, or a filter effect by name, over the object image.
// The list ends with an empty entry.
extern const luaL_Reg effectObjectFunctions[];

} // namespace Plugin
