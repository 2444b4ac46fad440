#pragma once

#include "plugin/lua/LuaModule.h"

// What a script could otherwise run unstoppably, out of the count hook's reach: the string
// matchers (backtracking inside C), error handlers of xpcall (run with hooks off when the hook's
// own error calls them), __gc finalisers (run by the collector with hooks off) and coroutines
// nested past what the native stack holds. Every state gets wrapped functions in their place;
// the finalisers a script sets on a proxy run later as ordinary calls, after collectgarbage and
// at the end of each run.
namespace Plugin::LuaRunGuard {

// Our own code, run once per new state after its libraries.
void open(const LuaFunctions& lua, lua_State* state);
// Pushes the function that runs the finalisers the collector left (nil when the state has none).
void pushFinaliser(const LuaFunctions& lua, lua_State* state);

} // namespace Plugin::LuaRunGuard
