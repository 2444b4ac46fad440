#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

struct HostLibraries {
    // The ffi library, in its data-only form, where the engine has one.
    bool foreignInterface = false;
};

// Registers the host's "_G" and "obj" functions in a new state after its standard libraries.
void openHostLibraries(const LuaFunctions& lua, lua_State* state, HostLibraries libraries);
// The state of "スクリプト制御": only the base, table, string and math libraries.
void openRestrictedLibraries(const LuaFunctions& lua, lua_State* state);

} // namespace Plugin
