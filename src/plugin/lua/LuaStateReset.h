#pragma once

#include "plugin/lua/LuaModule.h"

// A pooled state serves every script of its engine and nesting level, one after the other: what
// one script does to the host's globals, library tables or metatables must not reach the next.
// The state's make-up is recorded once it is complete, and every run starts by putting it back:
// each global, library and module table entry the host made gets its value again (the ones a
// script added stay, since scripts keep their own globals between runs), metatables (of the
// value types, the globals, the libraries and file handles) get their exact content again, and
// the globals table is the state's own again.
namespace Plugin::LuaStateReset {

// Right after the standard libraries are opened, before any script or guard can replace the
// raw functions the reset needs.
void prepare(const LuaFunctions& lua, lua_State* state);
// Once the state is complete.
void record(const LuaFunctions& lua, lua_State* state);
// Pushes the function that puts the recorded make-up back (nil when none was recorded).
void pushReset(const LuaFunctions& lua, lua_State* state);

} // namespace Plugin::LuaStateReset
