#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin {

// obj.pixeloption, getpixel, putpixel, copypixel, getpixeldata and putpixeldata on the object
// image and the frame. The list ends with an empty entry.
extern const luaL_Reg pixelObjectFunctions[];

// Sides a script may ask for ("image_max").
inline constexpr int scriptImageMax = 16384;

} // namespace Plugin
