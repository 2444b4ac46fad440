/*
 * Turns the state's debug, jit and ffi libraries into guarded versions by running one Lua chunk
 * inside it. The chunk replaces jit.attach and the jit.profile loader with functions that always
 * raise. It either removes ffi or swaps in a reduced table: metatype drops __gc, gc refuses a
 * finaliser, and the shared cdata __call refuses any value whose tostring starts with "cdata<" and
 * contains "(". It wraps the debug functions so that host-owned functions, their frames' locals,
 * userdata metatables and the registry are hidden or refused. Debug levels are shifted past the
 * wrappers' own frames.
 */
#include "plugin/lua/LuaLibraryGuard.h"

namespace Plugin::LuaLibraryGuard {

namespace {

// Only locals here: a script may change the globals and the libraries' tables afterwards.
constexpr const char* libraryCode = R"lua(
local foreignInterface = ...
local type, error, next, select, rawget, rawset, tostring = type, error, next, select, rawget, rawset, tostring
local find, sub = string.find, string.sub
local running = coroutine.running
local publicMetatable = getmetatable

local function refused(name)
    return function()
        error(name .. " is not available to scripts", 2)
    end
end

-- jit's handlers run with the hook off.
if jit then
    jit.attach = refused("jit.attach")
end
local preload = package and package.preload
if preload and preload["jit.profile"] then
    preload["jit.profile"] = refused("jit.profile")
end

local loaded = package and package.loaded
-- Its pointer casts write any memory of the process: only the code of script files gets it.
if preload and preload.ffi and not foreignInterface then
    preload.ffi = function()
        -- A failing loader leaves require's marker, and every later require would report a loop.
        loaded.ffi = nil
        error("ffi is not available to code a project carries", 2)
    end
    loaded.ffi = nil
end

-- A C function, a callback or a finaliser runs out of the hook's reach; the data types stay.
if preload and preload.ffi and foreignInterface and debug then
    local ffi = loaded.ffi or preload.ffi("ffi")
    local shown = {}
    for _, name in next, {"cdef", "new", "cast", "typeof", "istype", "sizeof", "alignof", "offsetof", "errno",
                          "string", "copy", "fill", "abi", "os", "arch", "typeinfo"} do
        shown[name] = ffi[name]
    end
    local metatype, gc = ffi.metatype, ffi.gc
    shown.metatype = function(ctype, metatable)
        if type(metatable) ~= "table" then
            return metatype(ctype, metatable)
        end
        local copy = {}
        for key, value in next, metatable do
            if key ~= "__gc" then
                copy[key] = value
            end
        end
        local result = metatype(ctype, copy)
        return result
    end
    shown.gc = function(object, finaliser)
        if finaliser ~= nil then
            error("ffi.gc finalisers are not available to scripts", 2)
        end
        local result = gc(object, nil)
        return result
    end
    -- Every cdata shares one metatable: a call of a C function or a pointer to one stops here,
    -- a constructor and a metatype's __call go on.
    local cdata = debug.getmetatable(ffi.new("int"))
    local call = rawget(cdata, "__call")
    rawset(cdata, "__call", function(object, ...)
        local text = tostring(object)
        if sub(text, 1, 6) == "cdata<" and find(text, "(", 1, true) then
            error("C functions are not called from scripts", 2)
        end
        return call(object, ...)
    end)
    preload.ffi = function()
        return shown
    end
    -- Loaded now, so that its table is put back before each run as the libraries are.
    loaded.ffi = shown
end

if debug then
    local getinfo, getlocal, setlocal = debug.getinfo, debug.getlocal, debug.setlocal
    local getupvalue, setupvalue, upvaluejoin = debug.getupvalue, debug.setupvalue, debug.upvaluejoin
    local getfenv, setfenv = debug.getfenv, debug.setfenv
    local getmetatable, setmetatable = debug.getmetatable, debug.setmetatable

    -- The host's Lua code: this chunk and the guards loaded before it.
    local hostSources = {[getinfo(1, "S").source] = true}
    for _, f in next, {xpcall, loadstring, collectgarbage} do
        hostSources[getinfo(f, "S").source] = true
    end
    local function hostOwned(f)
        if type(f) ~= "function" then
            return false
        end
        local info = getinfo(f, "S")
        return info.what == "C" or hostSources[info.source] == true
    end
    local function refuseHost(name, ...)
        for i = 1, select("#", ...) do
            local value = select(i, ...)
            if hostOwned(value) or type(value) == "userdata" then
                error("debug." .. name .. " of the host's functions is not available to scripts", 3)
            end
        end
    end

    -- A level of the running thread counts the frames of these functions too.
    local function shift(thread, level, frames)
        if type(level) == "number" and (thread == nil or thread == running()) then
            return level + frames
        end
        return level
    end

    debug.getinfo = function(...)
        local thread, target, what
        if type((...)) == "thread" then
            thread, target, what = ...
        else
            target, what = ...
        end
        target = shift(thread, target, 1)
        local info
        if thread then
            info = getinfo(thread, target, what)
        else
            info = getinfo(target, what)
        end
        if info and type(target) == "number" and hostOwned(info.func) then
            info.func = nil
        end
        return info
    end

    -- The host's frames show no locals.
    local function frameLocal(access, ...)
        local thread, level, n, value
        if type((...)) == "thread" then
            thread, level, n, value = ...
        else
            level, n, value = ...
        end
        level = shift(thread, level, 2)
        local info
        if type(level) == "number" then
            if thread then
                info = getinfo(thread, level, "f")
            else
                info = getinfo(level, "f")
            end
        end
        if info and hostOwned(info.func) then
            return nil
        end
        local name, result
        if thread then
            name, result = access(thread, level, n, value)
        else
            name, result = access(level, n, value)
        end
        return name, result
    end
    debug.getlocal = function(...)
        local name, value = frameLocal(getlocal, ...)
        return name, value
    end
    debug.setlocal = function(...)
        local name = frameLocal(setlocal, ...)
        return name
    end

    debug.getupvalue = function(f, n)
        refuseHost("getupvalue", f)
        local name, value = getupvalue(f, n)
        return name, value
    end
    debug.setupvalue = function(f, n, value)
        refuseHost("setupvalue", f)
        local name = setupvalue(f, n, value)
        return name
    end
    if upvaluejoin then
        debug.upvaluejoin = function(f1, n1, f2, n2)
            refuseHost("upvaluejoin", f1, f2)
            upvaluejoin(f1, n1, f2, n2)
        end
    end
    debug.getfenv = function(object)
        refuseHost("getfenv", object)
        local environment = getfenv(object)
        return environment
    end
    debug.setfenv = function(object, environment)
        refuseHost("setfenv", object)
        local result = setfenv(object, environment)
        return result
    end

    -- A userdata's metatable (and the host's stand-ins for one) is what getmetatable shows, so
    -- that no finaliser is set past the guard.
    debug.getmetatable = function(value)
        local kind = type(value)
        if kind == "userdata" or kind == "cdata" then
            return publicMetatable(value)
        end
        local metatable = getmetatable(value)
        if kind == "table" and metatable ~= nil and hostOwned(rawget(metatable, "__newindex")) then
            return publicMetatable(value)
        end
        return metatable
    end
    debug.setmetatable = function(value, metatable)
        local kind = type(value)
        if kind == "userdata" or kind == "cdata" then
            error("debug.setmetatable of a userdata is not available to scripts", 2)
        end
        local result = setmetatable(value, metatable)
        return result
    end

    debug.getregistry = refused("debug.getregistry")
    -- It reads the console, which nobody answers.
    debug.debug = refused("debug.debug")
end
)lua";

} // namespace

// Every change lands in the state's global tables: jit, package.preload, package.loaded and debug.
// The chunk's nil checks skip a library that is absent when this runs, and one opened afterwards
// stays unwrapped. The wrappers hold the original functions, and the list of host sources, as
// upvalues taken when the chunk runs. Replacing a global later therefore changes neither what they
// call nor what they count as the host's code.
void open(const LuaFunctions& lua, lua_State* state, bool foreignInterface)
{
    // On success the compiled chunk is pushed as a function. On a nonzero status only the error
    // message is pushed, so no guard at all is installed and the libraries stay as they were.
    if (lua.luaL_loadstring(state, libraryCode) == 0) {
        // This one argument becomes the chunk's `...`, and so its local foreignInterface. False
        // empties package.loaded.ffi and makes the ffi loader raise. True makes require("ffi")
        // return the reduced table, but only when the debug library exists as well; without debug,
        // ffi is left untouched. Debug levels are shifted by the wrappers' frame count: a script's
        // debug.getinfo(1), meaning itself, is asked as level 2 from inside the wrapper.
        lua.lua_pushboolean(state, foreignInterface);
        // No results are kept, no message handler is set, and the status is not looked at. If the
        // chunk raises partway, the wrappers installed before that point stay in place.
        lua.lua_pcall(state, 1, 0, 0);
    }
    // Empties the stack in every case, dropping the error message of a failed load or run, so the
    // caller gets the state back with nothing pushed.
    lua.lua_settop(state, 0);
}

} // namespace Plugin::LuaLibraryGuard
