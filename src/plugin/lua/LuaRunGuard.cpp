/*
 * Installs guards, once per new Lua state, around the calls the count hook cannot interrupt. open
 * replaces string.find, match, gmatch, gsub and rep with C closures that keep the engine's
 * function as their upvalue and run a host check first. For rep the check weighs the result size
 * against the memory caps. For the matchers, LuaPatternWalk walks the pattern with
 * LuaInstance::runExpired as its clock. open then runs guardCode, passing it a query for the
 * stopped flag. The chunk returns finalise, which is stored in the registry under finaliseKey so
 * that pushFinaliser can push it later.
 */
#include "plugin/lua/LuaRunGuard.h"

#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaMemoryCap.h"
#include "plugin/lua/LuaPatternWalk.h"
#include "plugin/lua/ScriptService.h"

#include <algorithm>
#include <climits>

namespace Plugin::LuaRunGuard {

namespace {

// Registry field for the finalise function returned by guardCode; it stays nil when the chunk
// failed to load or run, so pushFinaliser then pushes nil.
constexpr const char* finaliseKey = "host.finalise";

enum class Guarded { find, match, gmatch, gsub, rep };

// Reads the bytes with their length, so embedded zeros count; callers check lua_isstring first,
// because a value that is neither a string nor a number gives a null pointer.
std::string_view stringAt(lua_State* state, const LuaFunctions& lua, int index)
{
    size_t length = 0;
    const char* text = lua.lua_tolstring(state, index, &length);
    return {text, length};
}

// Absent or non-numeric gives otherwise and NaN gives 0; other values are clamped to plus or minus
// 9e18 before truncation so the cast cannot overflow, e.g. 1e300 becomes 9000000000000000000.
long long integerAt(lua_State* state, const LuaFunctions& lua, int index, long long otherwise)
{
    if (!lua.lua_isnumber(state, index)) {
        return otherwise;
    }
    const double number = lua.lua_tonumber(state, index);
    return number != number ? 0 : static_cast<long long>(std::clamp(number, -9e18, 9e18));
}

// A string past the largest block is refused before Lua 5.1 spends minutes building it byte by
// byte.
int checkRepeat(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    if (!lua.lua_isstring(state, 1) || !lua.lua_isnumber(state, 2)) {
        return 0;
    }
    // The product is taken in double so a huge count cannot wrap: a 1000-byte string times 1e9
    // gives 1e12, refused whenever the smaller of the two caps is below that.
    const double total = static_cast<double>(stringAt(state, lua, 1).size()) * lua.lua_tonumber(state, 2);
    if (total > static_cast<double>(std::min<long long>(LuaBase::memoryLimit, LuaMemoryCap::maxAllocation))) {
        error.set(LuaInstance::memoryStopMessage);
        return -1;
    }
    return 0;
}

// Refuses, before the engine starts, a pattern call that would recurse too deep or outlast the
// script's time; any other call goes on to the engine, which reports bad arguments itself.
template <Guarded call> int checkCall(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    // rep is decided by its size check alone and never reaches the pattern walk.
    if constexpr (call == Guarded::rep) {
        return checkRepeat(state, lua, error);
    }
    // A text or pattern that is not a string or number is left for the engine to reject with its
    // own message.
    if (!lua.lua_isstring(state, 1) || !lua.lua_isstring(state, 2)) {
        return 0;
    }
    LuaPatternWalk::Request request;
    // rep has already returned, so the last branch stands only for gmatch.
    request.call = call == Guarded::find    ? LuaPatternWalk::Call::find
                   : call == Guarded::match ? LuaPatternWalk::Call::match
                   : call == Guarded::gsub  ? LuaPatternWalk::Call::gsub
                                            : LuaPatternWalk::Call::gmatch;
    request.text = stringAt(state, lua, 1);
    request.pattern = stringAt(state, lua, 2);
    if constexpr (call == Guarded::gsub) {
        // For gsub, argument 3 is the replacement, so only the count limit at argument 4 is read,
        // and INT64_MAX stands for no limit; the other matchers read a start position at argument
        // 3, defaulting to 1.
        request.maxReplacements = integerAt(state, lua, 4, INT64_MAX);
    } else {
        request.init = integerAt(state, lua, 3, 1);
    }
    // Only find has a plain flag, so argument 4 is read as one for find alone.
    request.plain = call == Guarded::find && lua.lua_toboolean(state, 4) != 0;
    // The walk gets runExpired so that a long scan can end at the script's deadline instead of
    // running on inside C.
    switch (LuaPatternWalk::walk(request, &LuaInstance::runExpired)) {
    case LuaPatternWalk::Verdict::fine:
        return 0;
    case LuaPatternWalk::Verdict::tooDeep:
        error.set("pattern too complex");
        return -1;
    case LuaPatternWalk::Verdict::expired:
        // Unlike tooDeep, an expiry also calls stopRun on the state before the time-stop message
        // is reported.
        LuaInstance::stopRun(state);
        error.set(LuaInstance::timeStopMessage);
        return -1;
    }
    // Any verdict outside the three handled is let through.
    return 0;
}

// The engine's function (the closure's upvalue) after the check, with the same arguments and
// results. No C++ object lives here: Lua errors longjmp through this frame.
template <Guarded call> int guarded(lua_State* state)
{
    // A plain lua_CFunction receives only the state, so the function table is taken from the
    // running instance.
    const LuaFunctions& lua = LuaInstance::currentLibrary();
    // string.rep with exactly an empty string and a number returns "" at once, whatever the count:
    // string.rep("", 1e9) never reaches the engine.
    if (call == Guarded::rep && lua.lua_gettop(state) == 2 && lua.lua_isnumber(state, 2) &&
        lua.lua_type(state, 1) == luaTypeString && lua.lua_objlen(state, 1) == 0) {
        // Lua 5.1 would loop n times over the empty string.
        lua.lua_pushstring(state, "");
        return 1;
    }
    HostError error;
    // A negative result means the check refused the call; luaL_error raises the text and longjmps
    // out of this frame.
    if (runHostWork(state, &checkCall<call>, error) < 0) {
        return lua.luaL_error(state, "%s", error.text);
    }
    // The engine's function is moved beneath the arguments so lua_call passes them all unchanged;
    // with multiple results, the stack height afterwards is the result count.
    lua.lua_pushvalue(state, luaFirstUpvalueIndex);
    lua.lua_insert(state, 1);
    lua.lua_call(state, lua.lua_gettop(state) - 1, luaMultipleResults);
    return lua.lua_gettop(state);
}

void wrapStringFunction(const LuaFunctions& lua, lua_State* state, const char* name, lua_CFunction wrapper)
{
    // When string is missing or is not a table, nothing is wrapped, and the pop below still
    // removes the pushed value.
    lua.lua_getfield(state, luaGlobalsIndex, "string");
    if (lua.lua_type(state, -1) == luaTypeTable) {
        lua.lua_getfield(state, -1, name);
        // The current string.<name> becomes the closure's only upvalue, and the closure takes its
        // place in the table.
        lua.lua_pushcclosure(state, wrapper, 1);
        lua.lua_setfield(state, -2, name);
    }
    lua.lua_settop(state, -2);
}

// Passed to guardCode as stopped; the xpcall replacement queries it on each error.
int isStopped(lua_State* state, const LuaFunctions& lua, HostError&)
{
    lua.lua_pushboolean(state, LuaInstance::isStopped());
    return 1;
}

constexpr const char* guardCode = R"lua(
local stopped = ...
local getmetatable, setmetatable, rawset = getmetatable, setmetatable, rawset

local xpcall = xpcall
_G.xpcall = function(f, handler, ...)
    return xpcall(f, function(message)
        if stopped() then
            return message
        end
        return handler(message)
    end, ...)
end

-- Coroutines nest on the native stack, and LuaJIT grows the error message of a nested wrap at
-- every level: the depth is held to Lua 5.1's limit of C calls.
local pcall, error, create, resume = pcall, error, coroutine.create, coroutine.resume
local depth = 0
local function left(ok, ...)
    depth = depth - 1
    if not ok then
        error((...), 0)
    end
    return ...
end
local function guardedResume(...)
    if depth >= 200 then
        error("C stack overflow", 0)
    end
    depth = depth + 1
    return left(pcall(resume, ...))
end
coroutine.resume = guardedResume
-- The message goes up unchanged: a position added at every level would grow it with the depth.
local function unwrap(ok, ...)
    if not ok then
        error((...), 0)
    end
    return ...
end
coroutine.wrap = function(f)
    local co = create(f)
    return function(...)
        return unwrap(guardedResume(co, ...))
    end
end

local queue, first, last = {}, 1, 0
local function defer(finaliser)
    return function(object)
        queue[last + 1], queue[last + 2] = finaliser, object
        last = last + 2
    end
end
local function finalise()
    -- The host calls this between runs, when no coroutine runs.
    depth = 0
    while first < last do
        local finaliser, object = queue[first], queue[first + 1]
        queue[first], queue[first + 1] = nil, nil
        first = first + 2
        finaliser(object)
    end
    first, last = 1, 0
end
local collectgarbage = collectgarbage
local function after(...)
    finalise()
    return ...
end
_G.collectgarbage = function(...)
    return after(collectgarbage(...))
end
-- The script sees a stand-in for the metatable that files a finaliser for later.
local function protect(metatable)
    local shown = setmetatable({}, {
        __index = metatable,
        __newindex = function(_, key, value)
            if key == "__gc" and value ~= nil then
                value = defer(value)
            end
            rawset(metatable, key, value)
        end,
        __metatable = false,
    })
    rawset(metatable, "__metatable", shown)
end
if newproxy then
    local newproxy = newproxy
    _G.newproxy = function(base)
        local object = newproxy(base)
        if base == true then
            protect(getmetatable(object))
        end
        return object
    end
end
-- Every file handle shares one metatable.
if io and io.stdout then
    protect(getmetatable(io.stdout))
end
return finalise
)lua";

} // namespace

void open(const LuaFunctions& lua, lua_State* state)
{
    wrapStringFunction(lua, state, "find", &guarded<Guarded::find>);
    wrapStringFunction(lua, state, "match", &guarded<Guarded::match>);
    wrapStringFunction(lua, state, "gmatch", &guarded<Guarded::gmatch>);
    wrapStringFunction(lua, state, "gsub", &guarded<Guarded::gsub>);
    wrapStringFunction(lua, state, "rep", &guarded<Guarded::rep>);
    // If loading or running the chunk fails, nothing is reported and the registry key stays unset.
    if (lua.luaL_loadstring(state, guardCode) == 0) {
        lua.lua_pushcclosure(state, &hostFunction<isStopped>, 0);
        // One argument in (the isStopped closure) and one result out (finalise), which is then
        // moved into the registry.
        if (lua.lua_pcall(state, 1, 1, 0) == 0) {
            lua.lua_setfield(state, luaRegistryIndex, finaliseKey);
        }
    }
    // Empties the stack in every case, including an error message left by a failed load or call.
    lua.lua_settop(state, 0);
}

void pushFinaliser(const LuaFunctions& lua, lua_State* state)
{
    // Always pushes exactly one value: the stored function, or nil.
    lua.lua_getfield(state, luaRegistryIndex, finaliseKey);
}

} // namespace Plugin::LuaRunGuard
