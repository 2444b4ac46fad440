#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.getaudio: the sound of a file or of the scene at the run's frame as samples or levels.
// The list ends with an empty entry.
extern const luaL_Reg audioObjectFunctions[];

} // namespace Plugin
