#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// `require` of a new state: Lua modules from the running script's folder only, native modules
// ("<name>.dll" there) only when the trust store accepted the file; no package paths.
void setUpPackage(const LuaFunctions& lua, lua_State* state);

} // namespace Plugin
