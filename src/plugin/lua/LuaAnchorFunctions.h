#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.setanchor: handles in the edit preview for a script's coordinates. The list ends with an
// empty entry.
extern const luaL_Reg anchorObjectFunctions[];

} // namespace Plugin
