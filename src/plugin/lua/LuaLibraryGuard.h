#pragma once

#include "plugin/lua/LuaModule.h"

// The debug, jit and ffi libraries of a trusted state, in a form that cannot reach or undo the
// run guard. debug keeps what scripts use (tracebacks, getinfo, their own locals, upvalues and
// metatables) but never hands out the host's functions, its frames, the registry, userdata
// metatables or the console; jit cannot attach handlers run with the hook off; ffi, given only
// with the foreign interface (the code of script files), keeps its data types (declarations,
// arrays, casts, copies, metatypes) but calls no C function and sets no finaliser, since neither
// could be stopped.
namespace Plugin::LuaLibraryGuard {

// Our own code, run once per trusted state after the run guard. Without the foreign interface
// `require("ffi")` is refused.
void open(const LuaFunctions& lua, lua_State* state, bool foreignInterface);

} // namespace Plugin::LuaLibraryGuard
