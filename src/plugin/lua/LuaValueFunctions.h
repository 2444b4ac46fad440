#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.getvalue: item and placement values of this or another layer's object at any time. The
// list ends with an empty entry.
extern const luaL_Reg valueObjectFunctions[];

} // namespace Plugin
