#pragma once

#include "plugin/lua/LuaModule.h"

#include <string>

namespace Plugin {

// The font that obj.load draws texts with: one record for every script, set by setfont and reset
// before every effect script run. Touched only under the engines' lock.
struct ScriptFont {
    // Empty: the default font family.
    std::wstring name;
    float size = 40.0f;
    int type = 0;
    float color1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float color2[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

ScriptFont& scriptFont();

// Resets the font for one effect script run and gives the caller's font back afterwards, so that
// a script run inside another (a layer it loads) leaves the outer script's font alone.
class ScriptFontRun {
public:
    ScriptFontRun();
    ~ScriptFontRun();
    ScriptFontRun(const ScriptFontRun&) = delete;
    ScriptFontRun& operator=(const ScriptFontRun&) = delete;

private:
    ScriptFont saved_;
};

// obj.load and obj.setfont. The list ends with an empty entry.
extern const luaL_Reg loadObjectFunctions[];
// The global setfont. The list ends with an empty entry.
extern const luaL_Reg loadGlobalFunctions[];

} // namespace Plugin
