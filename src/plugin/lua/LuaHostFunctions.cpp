/*
 * Builds the host side of a script's Lua state. openHostLibraries opens the standard libraries and
 * prepares the reset support. It then registers every host function list into _G and obj and sets
 * up the package library. Next it replaces os.exit, turns LuaJIT compilation off and runs a Lua
 * guard that removes file loading and refuses precompiled chunks. Last it opens the run and
 * library guards and records the reset point. openRestrictedLibraries builds a smaller state from
 * four libraries with the same host functions, the base guard and the run guard. The file also
 * implements obj.getpoint, which reports key values, point times, easing and group links of the
 * current script's movement item.
 */
#include "plugin/lua/LuaHostFunctions.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "plugin/lua/LuaAnchorFunctions.h"
#include "plugin/lua/LuaAudioFunctions.h"
#include "plugin/lua/LuaBasicFunctions.h"
#include "plugin/lua/LuaBufferFunctions.h"
#include "plugin/lua/LuaDrawFunctions.h"
#include "plugin/lua/LuaEffectFunctions.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaLibraryGuard.h"
#include "plugin/lua/LuaLoadFunctions.h"
#include "plugin/lua/LuaOptionFunctions.h"
#include "plugin/lua/LuaPackage.h"
#include "plugin/lua/LuaPixelFunctions.h"
#include "plugin/lua/LuaRandomFunctions.h"
#include "plugin/lua/LuaRunGuard.h"
#include "plugin/lua/LuaShaderFunctions.h"
#include "plugin/lua/LuaStateReset.h"
#include "plugin/lua/LuaValueFunctions.h"
#include "plugin/lua/ScriptModuleCall.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Plugin {

namespace {

// A fixed cap: the library guarantees only a small stack to a C function.
constexpr int maxPointResults = 16;

// Throws when no scene or object is being rendered. runHostWork catches the exception, so getpoint
// fails with a Lua error that carries its message.
const Edit::Scene& sceneOf(const Render::RenderContext& context)
{
    if (context.scene == nullptr || context.object == nullptr) {
        throw System::Exception::fromMessage("Plugin::getPoint", "no object is rendered.");
    }
    return *context.scene;
}

// Frames are converted to seconds. With videoRate 30 and videoScale 1, 45 frames give 45 * 1 / 30
// = 1.5 s.
double secondsOf(const Render::RenderContext& context, double frames)
{
    const Edit::Scene& scene = sceneOf(context);
    return frames * scene.videoScale / scene.videoRate;
}

int getPointByIndex(lua_State* state, const LuaFunctions& lua, const Effect::EffectItemNumber& item, HostError& error)
{
    long long point = 0;
    readInteger(state, lua, 1, point, error);
    // The point is clamped to 0..INT32_MAX first so the int cast cannot overflow. clampValueIndex
    // then fits it to the item's own range.
    const int index = item.clampValueIndex(static_cast<int>(std::clamp<long long>(point, 0, INT32_MAX)));
    if (lua.lua_gettop(state) == 1) {
        lua.lua_pushnumber(state, item.getKeyValue(index));
        return 1;
    }
    long long offset = 0;
    // count defaults to 1, so getpoint(n, offset) returns one value.
    long long count = 1;
    if (!readInteger(state, lua, 2, offset, error) ||
        (lua.lua_gettop(state) >= 3 && !readInteger(state, lua, 3, count, error))) {
        return -1;
    }
    // The cap keeps the pushes within the stack a C function is given. A zero or negative count
    // pushes nothing and returns 0.
    if (count > maxPointResults) {
        error.set("too many points requested");
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // Each relative offset is clamped to -1024..1024 before it is narrowed. For example,
        // offset 2 with count 3 reads linked items 2, 3 and 4.
        const int relative = static_cast<int>(std::clamp<long long>(offset + i, -1024, 1024));
        lua.lua_pushnumber(state, item.getLinkedItem(relative).getKeyValue(index));
    }
    return static_cast<int>(std::max<long long>(count, 0));
}

// The time in seconds of key point q from the object's start.
double getPointTime(const Render::RenderContext& context, const Edit::Object& object,
                    const Effect::EffectItemNumber& item, long long q)
{
    // q of 0 or below gives the start. An interior q (0 < q < value count - 1) uses points[q - 1].
    // A larger q gives the end. For example, start 100, points {30, 60} and 4 values give q = 2
    // the frame 160, which is 60 frames after the start.
    int frame = object.start;
    if (q > 0 && q < item.getValueCount() - 1) {
        const size_t boundary = static_cast<size_t>(q - 1);
        // When fewer points are stored than q needs, the frame becomes end + 1.
        frame = boundary < object.points.size() ? object.start + object.points[boundary] : object.end + 1;
    } else if (q > 0) {
        frame = object.end;
    }
    return secondsOf(context, frame - object.start);
}

int getPoint(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const ScriptPluginInstance& instance = *ScriptPluginInstance::getCurrent();
    // Called only for its check: it throws when this is not a movement script.
    instance.getMovement();
    const Effect::EffectItemNumber& item = instance.getEffectItem();
    // A numeric first argument selects the key-value form. A non-string argument becomes the empty
    // name, which ends in the invalid-target error.
    if (lua.lua_type(state, 1) == luaTypeNumber) {
        return getPointByIndex(state, lua, item, error);
    }
    const char* target = lua.lua_type(state, 1) == luaTypeString ? lua.lua_tolstring(state, 1, nullptr) : "";
    const Render::RenderContext& context = instance.context;
    // Called for its throw, because the branches below dereference context.object.
    sceneOf(context);
    const Edit::Object& object = *context.object;
    const std::string name = target;
    if (name == "index") {
        lua.lua_pushnumber(state, item.getPointPosition(object, context.frame));
    } else if (name == "num") {
        lua.lua_pushinteger(state, item.getValueCount());
    } else if (name == "param") {
        // Only the first movement parameter is returned.
        const std::vector<double> params = item.getMovementParams();
        if (params.empty()) {
            error.set("no set param");
            return -1;
        }
        lua.lua_pushnumber(state, params.front());
    } else if (name == "accelerate" || name == "decelerate") {
        using Flag = Effect::EffectItemNumber::Flag;
        lua.lua_pushboolean(state, item.flags.test(name == "accelerate" ? Flag::accelerate : Flag::decelerate));
    } else if (name == "time") {
        long long q = 0;
        // With a point index, "time" gives that key point's time. Without one, it gives the
        // current time since the object's start.
        if (lua.lua_gettop(state) >= 2) {
            if (!readInteger(state, lua, 2, q, error)) {
                return -1;
            }
            lua.lua_pushnumber(state, getPointTime(context, object, item, q));
        } else {
            lua.lua_pushnumber(state, secondsOf(context, context.time - object.start));
        }
    } else if (name == "timecontrol") {
        // The section ratio is passed through the item's easing. "time" scales the result to
        // seconds over the object's length, and "index" to the point position of the matching
        // frame. For example, start 0, end 60 and eased 0.5 give frame 30.
        const double eased = item.applyEasing(instance.getTargetSection().ratio);
        const char* option = lua.lua_type(state, 2) == luaTypeString ? lua.lua_tolstring(state, 2, nullptr) : "";
        if (std::strcmp(option, "time") == 0) {
            lua.lua_pushnumber(state, secondsOf(context, eased * (object.end - object.start)));
        } else if (std::strcmp(option, "index") == 0) {
            const int frame = static_cast<int>((object.end - object.start) * eased) + object.start;
            lua.lua_pushnumber(state, item.getPointPosition(object, frame));
        } else {
            error.set("invalid get point timecontrol option");
            return -1;
        }
    } else if (name == "framerate") {
        // rate / scale, so 30000 / 1001 gives about 29.97.
        lua.lua_pushnumber(state, static_cast<double>(sceneOf(context).videoRate) / sceneOf(context).videoScale);
    } else if (name == "link") {
        const Effect::EffectItemNumberGroup* group = item.group;
        // An item without a linked, non-empty group reports itself as member 0 of a group of 1.
        if (group == nullptr || !group->linked || group->members.empty()) {
            lua.lua_pushinteger(state, 0);
            lua.lua_pushinteger(state, 1);
        } else {
            const auto& members = group->members;
            const auto found = std::find(members.begin(), members.end(), &item);
            const auto size = static_cast<lua_Integer>(members.size());
            // This item's place in the group. If the item is not found, the index equals size, and
            // the modulo turns it into 0.
            lua.lua_pushinteger(state, (found - members.begin()) % size);
            lua.lua_pushinteger(state, size);
        }
        // This branch pushes two values, so it returns here instead of reaching the single-result
        // return.
        return 2;
    } else {
        error.set("invalid get point target");
        return -1;
    }
    return 1;
}

// A script must not end the program.
int refuseExit(lua_State*, const LuaFunctions&, HostError& error)
{
    // Installed as os.exit by openHostLibraries. Calling it raises this error in the script.
    error.set("os.exit is not available to scripts");
    return -1;
}

// The getpoint entry defined here. The other obj lists come from the function files included
// above.
constexpr luaL_Reg objFunctions[] = {
    {"getpoint", &hostFunction<getPoint>},
    {nullptr, nullptr},
};

constexpr luaL_Reg globalFunctions[] = {
    {nullptr, nullptr},
};

} // namespace

namespace {

// Registers the host functions: "_G" and then "obj".
void registerHostFunctions(const LuaFunctions& lua, lua_State* state)
{
    // The base rawset is copied into the registry before any script runs. Host code can then reach
    // it by rawSetKey even after a script replaces the global.
    lua.lua_getfield(state, luaGlobalsIndex, "rawset");
    lua.lua_setfield(state, luaRegistryIndex, rawSetKey);
    // Each call with the same name adds to the one table it finds. Later lists overwrite
    // same-named entries of earlier ones, and randomFunctions goes into both _G and obj.
    lua.luaL_register(state, "_G", globalFunctions);
    lua.luaL_register(state, "_G", basicGlobalFunctions);
    lua.luaL_register(state, "_G", randomFunctions);
    lua.luaL_register(state, "_G", loadGlobalFunctions);
    lua.luaL_register(state, "obj", objFunctions);
    lua.luaL_register(state, "obj", basicObjectFunctions);
    lua.luaL_register(state, "obj", pixelObjectFunctions);
    lua.luaL_register(state, "obj", bufferObjectFunctions);
    lua.luaL_register(state, "obj", optionObjectFunctions);
    lua.luaL_register(state, "obj", drawObjectFunctions);
    lua.luaL_register(state, "obj", effectObjectFunctions);
    lua.luaL_register(state, "obj", valueObjectFunctions);
    lua.luaL_register(state, "obj", randomFunctions);
    lua.luaL_register(state, "obj", audioObjectFunctions);
    lua.luaL_register(state, "obj", anchorObjectFunctions);
    lua.luaL_register(state, "obj", moduleObjectFunctions);
    lua.luaL_register(state, "obj", shaderObjectFunctions);
    lua.luaL_register(state, "obj", loadObjectFunctions);
    // Each luaL_register call leaves its table on the stack, so the stack is emptied once at the
    // end.
    lua.lua_settop(state, 0);
}

// Every state: no file access through the base library, no precompiled chunks (their loader
// trusts its input), and the count hook stays. Our own code, run once per state.
constexpr const char* baseLibraryGuard = R"lua(
local loadstring, type, sub, concat = loadstring, type, string.sub, table.concat
dofile = nil
loadfile = nil
local function text(s, name)
    if type(s) == "string" and sub(s, 1, 1) == "\27" then
        return nil, "precompiled chunks are not loaded"
    end
    return loadstring(s, name)
end
_G.loadstring = text
_G.load = function(source, name)
    if type(source) ~= "function" then
        return text(source, name)
    end
    local parts = {}
    while true do
        local part = source()
        if part == nil or part == "" then
            break
        end
        if type(part) ~= "string" then
            return nil, "reader function must return a string"
        end
        parts[#parts + 1] = part
    end
    return text(concat(parts), name)
end
if debug then
    debug.sethook = function()
        error("debug.sethook is not available to scripts", 2)
    end
end
)lua";

// A load or runtime error in host code is dropped. The stack is emptied either way, so the next
// setup step starts from an empty stack.
void runOwnCode(const LuaFunctions& lua, lua_State* state, const char* code)
{
    if (lua.luaL_loadstring(state, code) == 0) {
        lua.lua_pcall(state, 0, 0, 0);
    }
    lua.lua_settop(state, 0);
}

} // namespace

void openHostLibraries(const LuaFunctions& lua, lua_State* state, HostLibraries libraries)
{
    lua.luaL_openlibs(state);
    // Reset support is prepared before any host function exists. record, at the very end, runs
    // only after every guard is in place. LuaInstance::startRun later pushes the reset before each
    // run of a shared state.
    LuaStateReset::prepare(lua, state);
    registerHostFunctions(lua, state);
    setUpPackage(lua, state);
    lua.lua_settop(state, 0);
    // os.exit is replaced only when the os global is a table.
    lua.lua_getfield(state, luaGlobalsIndex, "os");
    if (lua.lua_type(state, -1) == luaTypeTable) {
        lua.lua_pushcclosure(state, &hostFunction<refuseExit>, 0);
        lua.lua_setfield(state, -2, "exit");
    }
    lua.lua_settop(state, 0);
    // Compiled LuaJIT code never calls the count hook that stops a run-away script: keep the
    // engine on its interpreter.
    runOwnCode(lua, state, "if jit then jit.off() jit.flush() jit.on = jit.off end");
    // The guard keeps the original loadstring in a local, so every load and loadstring call a
    // script makes passes through its precompiled-chunk check.
    runOwnCode(lua, state, baseLibraryGuard);
    LuaRunGuard::open(lua, state);
    // foreignInterface decides whether the library guard offers the ffi library.
    LuaLibraryGuard::open(lua, state, libraries.foreignInterface);
    LuaStateReset::record(lua, state);
}

void openRestrictedLibraries(const LuaFunctions& lua, lua_State* state)
{
    // Each opener is called through the stack with its name as the argument. The base library gets
    // the empty name.
    const struct {
        lua_CFunction open;
        const char* name;
    } libraries[] = {
        {lua.luaopen_base, ""},
        {lua.luaopen_table, "table"},
        {lua.luaopen_string, "string"},
        {lua.luaopen_math, "math"},
    };
    for (const auto& library : libraries) {
        lua.lua_pushcclosure(state, library.open, 0);
        lua.lua_pushstring(state, library.name);
        lua.lua_call(state, 1, 0);
    }
    // Unlike openHostLibraries, this state gets no package setup, os.exit replacement, library
    // guard or reset record.
    registerHostFunctions(lua, state);
    runOwnCode(lua, state, baseLibraryGuard);
    LuaRunGuard::open(lua, state);
}

} // namespace Plugin
