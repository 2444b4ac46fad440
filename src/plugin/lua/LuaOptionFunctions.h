#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.setoption and obj.getoption. The list ends with an empty entry.
extern const luaL_Reg optionObjectFunctions[];

} // namespace Plugin
