/*
 * Keeps a Lua chunk that snapshots the host's tables and metatables and can later put them back.
 * prepare compiles and runs the chunk once, storing the recording function it returns in the
 * registry under recordKey. record calls that function and stores the restoring function it
 * returns under resetKey. pushReset hands the restoring function to the caller. The calls must
 * come in that order: before a successful record, pushReset yields nil.
 */
#include "plugin/lua/LuaStateReset.h"

namespace Plugin::LuaStateReset {

namespace {

// After a successful prepare, the recorder sits here until record runs it. record then clears this
// key, so a second record finds nothing and keeps the first snapshot.
constexpr const char* recordKey = "host.record";
constexpr const char* resetKey = "host.reset";

// Returns the function that records; it returns the function that puts back. Only locals: a
// script may replace the globals afterwards.
constexpr const char* resetCode = R"lua(
local next, type, rawget, rawset, rawequal = next, type, rawget, rawset, rawequal
local getfenv, setfenv = getfenv, setfenv
-- The raw forms: the run guard hides the metatables of file handles and proxies behind
-- stand-ins, and the library guard keeps userdata metatables from scripts.
local getmetatable = debug and debug.getmetatable or getmetatable
local setmetatable = debug and debug.setmetatable
local thread = coroutine.create(function() end)

return function()
    local globals = getfenv(0)
    local tables, contents, metatables, exact = {}, {}, {}, {}
    -- Breadth first, so that a table is met at its shortest path from the globals: the
    -- libraries, their module tables and what those hold. A metatable and the tables it holds
    -- are the host's alone: their content is put back exactly.
    local seen, queue = {}, {}
    local function add(t, depth, whole)
        if not seen[t] then
            seen[t] = true
            queue[#queue + 1] = {t, depth, whole}
        end
    end
    local function addMetatable(value, depth)
        local metatable = getmetatable(value)
        if type(metatable) == "table" then
            add(metatable, depth, true)
        end
    end
    add(globals, 0, false)
    local samples = {false, 0, "", print, thread}
    local sampleMetatables = {}
    for i = 1, #samples do
        sampleMetatables[i] = getmetatable(samples[i])
        addMetatable(samples[i], 1)
    end
    local at = 1
    while at <= #queue do
        local t, depth, whole = queue[at][1], queue[at][2], queue[at][3]
        at = at + 1
        local content = {}
        for key, value in next, t do
            content[key] = value
        end
        local n = #tables + 1
        tables[n], contents[n], metatables[n], exact[n] = t, content, getmetatable(t), whole
        addMetatable(t, depth + 1)
        if depth < 3 then
            for _, value in next, content do
                local kind = type(value)
                if kind == "table" then
                    add(value, depth + 1, whole)
                elseif kind == "userdata" then
                    addMetatable(value, depth + 1)
                end
            end
        end
    end
    local nilMetatable = getmetatable(nil)

    return function()
        -- rawequal: a value a script put in place may carry its own __eq.
        if not rawequal(getfenv(0), globals) then
            setfenv(0, globals)
        end
        for i = 1, #tables do
            local t, content = tables[i], contents[i]
            if exact[i] then
                for key in next, t do
                    if content[key] == nil then
                        rawset(t, key, nil)
                    end
                end
            end
            for key, value in next, content do
                if not rawequal(rawget(t, key), value) then
                    rawset(t, key, value)
                end
            end
            if setmetatable and not rawequal(getmetatable(t), metatables[i]) then
                setmetatable(t, metatables[i])
            end
        end
        if setmetatable then
            for i = 1, #samples do
                if not rawequal(getmetatable(samples[i]), sampleMetatables[i]) then
                    setmetatable(samples[i], sampleMetatables[i])
                end
            end
            if not rawequal(getmetatable(nil), nilMetatable) then
                setmetatable(nil, nilMetatable)
            end
        end
    end
end
)lua";

} // namespace

// Also leaves the stack empty, so the caller must hold nothing on it that it still needs.
void prepare(const LuaFunctions& lua, lua_State* state)
{
    // If loading or running fails, no recorder is stored. record then skips the snapshot, and
    // pushReset pushes nil.
    if (lua.luaL_loadstring(state, resetCode) == 0 && lua.lua_pcall(state, 0, 1, 0) == 0) {
        lua.lua_setfield(state, luaRegistryIndex, recordKey);
    }
    // Drops whatever is left: an error message on failure, or nothing after a successful setfield.
    lua.lua_settop(state, 0);
}

void record(const LuaFunctions& lua, lua_State* state)
{
    lua.lua_getfield(state, luaRegistryIndex, recordKey);
    // The type check covers two cases: a failed prepare, and a record that already ran and cleared
    // the key. A failing recorder leaves resetKey as it was.
    if (lua.lua_type(state, -1) == luaTypeFunction && lua.lua_pcall(state, 0, 1, 0) == 0) {
        lua.lua_setfield(state, luaRegistryIndex, resetKey);
    }
    lua.lua_settop(state, 0);
    lua.lua_pushnil(state);
    lua.lua_setfield(state, luaRegistryIndex, recordKey);
}

// Always pushes exactly one value for the caller to call or pop.
void pushReset(const LuaFunctions& lua, lua_State* state)
{
    lua.lua_getfield(state, luaRegistryIndex, resetKey);
}

} // namespace Plugin::LuaStateReset
