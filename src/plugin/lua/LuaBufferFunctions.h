#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.copybuffer and obj.clearbuffer. The list ends with an empty entry.
extern const luaL_Reg bufferObjectFunctions[];

} // namespace Plugin
