#pragma once

#include "plugin/LuaModule.h"

#include <string>
#include <vector>

namespace Plugin {

struct HostError;

// obj.setanchor: handles in the edit preview for a script's coordinates. The list ends with an
// empty entry.
extern const luaL_Reg anchorObjectFunctions[];

// The numbers of the table at the stack index in lua_next order; empty for nil. False (with the
// error set) when a value is no number or the argument is neither.
bool readNumberTable(lua_State* state, const LuaFunctions& lua, int index, std::vector<float>& values,
                     HostError& error);

} // namespace Plugin
