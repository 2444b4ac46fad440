#pragma once

#include "plugin/lua/LuaInstance.h"
#include "plugin/lua/LuaMemoryCap.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

// Every host function is split in two: the work, which may hold C++ objects and throw, runs
// inside a try; the Lua error, a longjmp through the library, is raised only after it returned,
// from a frame that holds nothing to destroy. The Lua API calls of the work raise no error of
// the memory cap or the time limit: those wait for the script's next instruction
// (LuaMemoryCap::HostWorkScope).
namespace Plugin {

// The registry entry that keeps the base library's rawset for the host, whatever the script
// does with the global.
inline constexpr const char* rawSetKey = "host.rawset";

struct HostError {
    char text[512];

    void set(const char* message)
    {
        std::strncpy(text, message, sizeof(text) - 1);
        text[sizeof(text) - 1] = '\0';
    }
};

// Results pushed, or -1 with the error text set.
using HostWork = int (*)(lua_State*, const LuaFunctions&, HostError&);

inline int runHostWork(lua_State* state, HostWork work, HostError& error) noexcept
{
    const LuaMemoryCap::HostWorkScope scope(state);
    try {
        return work(state, LuaInstance::currentLibrary(), error);
    } catch (const std::exception& e) {
        error.set(e.what());
    } catch (...) {
        error.set("unknown host error");
    }
    return -1;
}

template <HostWork work> int hostFunction(lua_State* state)
{
    HostError error;
    const int results = runHostWork(state, work, error);
    if (results < 0) {
        return LuaInstance::currentLibrary().luaL_error(state, "%s", error.text);
    }
    return results;
}

// Argument readers that check without raising, so that no Lua error leaves the work's frames.
inline bool readNumber(lua_State* state, const LuaFunctions& lua, int index, double& value, HostError& error)
{
    if (!lua.lua_isnumber(state, index)) {
        const std::string text = "bad argument #" + std::to_string(index) + " (number expected)";
        error.set(text.c_str());
        return false;
    }
    value = lua.lua_tonumber(state, index);
    return true;
}

inline bool readInteger(lua_State* state, const LuaFunctions& lua, int index, long long& value, HostError& error)
{
    if (!lua.lua_isnumber(state, index)) {
        const std::string text = "bad argument #" + std::to_string(index) + " (number expected)";
        error.set(text.c_str());
        return false;
    }
    value = lua.lua_tointeger(state, index);
    return true;
}

inline bool readString(lua_State* state, const LuaFunctions& lua, int index, std::string& value, HostError& error)
{
    if (!lua.lua_isstring(state, index)) {
        const std::string text = "bad argument #" + std::to_string(index) + " (string expected)";
        error.set(text.c_str());
        return false;
    }
    size_t length = 0;
    const char* text = lua.lua_tolstring(state, index, &length);
    value.assign(text, length);
    return true;
}

// The numbers of the table at the stack index in lua_next order; nothing for nil. False, with the
// argument error set, for another type, a value that is no number, or more than maxCount values.
inline bool readNumberTable(lua_State* state, const LuaFunctions& lua, int index, std::vector<float>& values,
                            HostError& error, size_t maxCount = SIZE_MAX, const char* tooMany = "too many values")
{
    const auto fail = [&](const char* what) {
        error.set(("bad argument #" + std::to_string(index) + " (" + what + ")").c_str());
        return false;
    };
    const int type = lua.lua_type(state, index);
    if (type == luaTypeNil) {
        return true;
    }
    if (type != luaTypeTable) {
        return fail("table expected");
    }
    lua.lua_pushnil(state);
    while (lua.lua_next(state, index) != 0) {
        const bool number = lua.lua_isnumber(state, -1) != 0;
        if (number) {
            values.push_back(static_cast<float>(lua.lua_tonumber(state, -1)));
        }
        lua.lua_settop(state, -2);
        if (!number || values.size() > maxCount) {
            lua.lua_settop(state, -2);
            return fail(number ? tooMany : "number expected");
        }
    }
    return true;
}

} // namespace Plugin
