/*
 * Implements the setoption and getoption functions that scripts call, listed in
 * optionObjectFunctions with a null end entry as luaL_register expects. Each reads an option name
 * as argument 1 and dispatches on it: setoption changes the render context's view, focus mode,
 * draw target or camera record, or the instance's drawn flag; getoption pushes one value about a
 * track, the object, the camera or a neighbouring script. Both run through hostFunction and report
 * a failure by setting the HostError and returning -1; otherwise they return the number of values
 * pushed.
 */
#include "plugin/lua/LuaOptionFunctions.h"

#include "edit/Object.h"
#include "effect/builtin/CameraControl.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementBase.h"
#include "effect/script/ScriptEffect.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaPixelFunctions.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "resource/ResourceService.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace Plugin {

namespace {

// The highest blend number; numeric blends are clamped into 0..23.
constexpr int maxBlend = 23;
// The shared samplers with border, clamp and wrap edges.
constexpr size_t clipSampler = 0;
constexpr size_t clampSampler = 1;
constexpr size_t loopSampler = 2;

// The fields of the camera record, in the order getoption sets them.
constexpr const char* cameraFields[] = {"x", "y", "z", "d", "tx", "ty", "tz", "rz", "ux", "uy", "uz"};

// Names only part of the range: numbers 13 to 19 have no name and are reachable only as numbers.
const std::map<std::string, int>& blendNames()
{
    static const std::map<std::string, int> names = {
        {"none", 0},  {"add", 1},        {"sub", 2},         {"mul", 3},        {"screen", 4},     {"overlay", 5},
        {"light", 6}, {"dark", 7},       {"brightness", 8},  {"chroma", 9},     {"shadow", 10},    {"light_dark", 11},
        {"diff", 12}, {"alpha_add", 20}, {"alpha_add2", 21}, {"alpha_max", 22}, {"alpha_sub", 23},
    };
    return names;
}

// Only real strings count: a number gives empty text here instead of being converted, and the
// length keeps embedded zero bytes.
std::string stringArgument(lua_State* state, const LuaFunctions& lua, int index)
{
    if (lua.lua_type(state, index) != luaTypeString) {
        return {};
    }
    size_t length = 0;
    const char* text = lua.lua_tolstring(state, index, &length);
    return std::string(text, length);
}

int setDrawTarget(LuaInstance& instance, lua_State* state, const LuaFunctions& lua, HostError& error)
{
    // A missing or non-string target is empty and so fails as an invalid type.
    const std::string target = stringArgument(state, lua, 2);
    if (target == "framebuffer" || target == "frm") {
        instance.drawTarget.reset();
        return 0;
    }
    if (target != "tempbuffer" && target != "tmp") {
        error.set("invalid drawtarget type");
        return -1;
    }
    Render::ResourceCache* cache = instance.getRenderVideoTarget().resourceCache;
    // With a width and height a new buffer is made; otherwise the existing "tempbuffer" is looked
    // up, null when there is no cache.
    if (lua.lua_gettop(state) >= 4) {
        long long width = 0;
        long long height = 0;
        if (!readInteger(state, lua, 3, width, error) || !readInteger(state, lua, 4, height, error)) {
            return -1;
        }
        // Checked before the zero test, so an oversized request fails even without a cache.
        if (width > scriptImageMax || height > scriptImageMax) {
            error.set("image size too large");
            return -1;
        }
        // A size of zero or less, or no cache, falls back to the frame buffer without an error.
        if (cache == nullptr || width <= 0 || height <= 0) {
            instance.drawTarget.reset();
            return 0;
        }
        const GpuAccess gpu;
        instance.drawTarget =
            cache->createBuffer("tempbuffer", static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        const float clear[4] = {0, 0, 0, 0};
        // The new buffer starts fully transparent.
        instance.drawTarget->clear(clear);
        return 0;
    }
    instance.drawTarget = cache != nullptr ? cache->findBuffer("tempbuffer") : nullptr;
    return 0;
}

int setOption(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    Render::RenderContext& context = instance.getRenderVideoTarget();
    if (name == "focus_mode") {
        // Only "fixed_size" sets the flag; any other value leaves it as it was.
        if (stringArgument(state, lua, 2) == "fixed_size") {
            context.fixedFocus = true;
        }
    } else if (name == "drawtarget" || name == "dst") {
        return setDrawTarget(instance, state, lua, error);
    } else if (name == "sampler") {
        const std::string kind = stringArgument(state, lua, 2);
        auto& samplers = System::Singleton<Resource::ResourceService>::get().samplerStates;
        // An unknown kind sets a null sampler.
        context.view.sampler = kind == "clip"    ? samplers.get(clipSampler)
                               : kind == "clamp" ? samplers.get(clampSampler)
                               : kind == "loop"  ? samplers.get(loopSampler)
                                                 : nullptr;
    } else if (name == "blend") {
        if (lua.lua_isnumber(state, 2)) {
            const double value = lua.lua_tonumber(state, 2);
            // Truncated after clamping: 2.7 gives 2, 30 gives 23, -4 gives 0, and NaN gives 0.
            context.view.blend = std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, 0.0, double(maxBlend)));
        } else {
            const auto found = blendNames().find(stringArgument(state, lua, 2));
            if (found == blendNames().end()) {
                error.set("invalid blend type");
                return -1;
            }
            context.view.blend = found->second;
        }
    } else if (name == "culling" || name == "billboard") {
        long long value = 0;
        if (!readInteger(state, lua, 2, value, error)) {
            return -1;
        }
        if (name == "culling") {
            context.view.culling = value != 0;
        } else {
            // Clamped into the int range, so 2^40 gives INT32_MAX.
            context.view.billboard = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
        }
    } else if (name == "draw_state") {
        instance.drawn = lua.lua_toboolean(state, 2) != 0;
    } else if (name == "camera_param") {
        Effect::CameraRecord record{};
        float* const fields[] = {&record.x,  &record.y,  &record.z,  &record.d,  &record.tx, &record.ty,
                                 &record.tz, &record.rz, &record.ux, &record.uy, &record.uz};
        // Anything but a table gives every field 0, as a table without them would.
        const bool table = lua.lua_type(state, 2) == luaTypeTable;
        for (size_t i = 0; table && i < std::size(cameraFields); ++i) {
            lua.lua_getfield(state, 2, cameraFields[i]);
            *fields[i] = static_cast<float>(lua.lua_tonumber(state, -1));
            // Pops the field value, leaving the table at index 2 for the next field.
            lua.lua_settop(state, -2);
        }
        // Fails when the context has no camera control to take the record.
        if (!Effect::CameraControl::setCameraRecord(context, record)) {
            error.set("no camera control");
            return -1;
        }
    } else if (name != "antialias" && name != "shadow") {
        System::Log::scriptW(instance.scriptName, L"invalid set option name=%s", System::utf8ToWide(name).c_str());
    }
    return 0;
}

// The display name of the script filter |offset| places from this script's effect.
std::string scriptName(const Render::RenderContext& context, const Effect::EffectBase& self, long long offset,
                       bool skipDisabled)
{
    // Every failure gives an empty string: no object, own effect not found, stepping past either
    // end, or a target that is not a script filter.
    if (context.object == nullptr) {
        return {};
    }
    const auto& effects = context.object->effects;
    const auto own = std::find_if(effects.begin(), effects.end(), [&](const auto& e) { return e.get() == &self; });
    if (own == effects.end()) {
        return {};
    }
    long long at = own - effects.begin();
    const long long step = offset < 0 ? -1 : 1;
    // Clamping to -INT32_MAX keeps llabs defined for the most negative long long; offset 0 names
    // this script's own effect.
    for (long long left = std::llabs(std::max<long long>(offset, -INT32_MAX)); left > 0;) {
        at += step;
        if (at < 0 || at >= static_cast<long long>(effects.size())) {
            return {};
        }
        // With effects [self, B disabled, C] and offset 1, skipping gives C and not skipping gives
        // B.
        if (!skipDisabled || !effects[at]->disabled) {
            --left;
        }
    }
    const auto* script = dynamic_cast<const Effect::ScriptEffect*>(effects[at].get());
    if (script == nullptr || script->kind != Effect::EffectBase::KindFilter) {
        return {};
    }
    return System::wideToUtf8(script->getDisplayName());
}

int getOption(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    const Render::RenderContext& context = instance.getRenderVideoTarget();
    if (name == "track_mode") {
        std::string target;
        if (!readString(state, lua, 2, target, error)) {
            return -1;
        }
        const Effect::EffectItemNumber* item = instance.findNumberItem(target);
        if (item == nullptr) {
            error.set("invalid track name");
            return -1;
        }
        // No movement, or the movement with the name compared here, pushes 0; any other movement
        // pushes its name.
        if (item->movement == nullptr || item->movement->name == L"移動無し") {
            lua.lua_pushinteger(state, 0);
        } else {
            lua.lua_pushstring(state, System::wideToUtf8(item->movement->name).c_str());
        }
    } else if (name == "section_num") {
        // One more than the object's points, and 1 without an object.
        lua.lua_pushinteger(state, context.object ? static_cast<lua_Integer>(context.object->points.size()) + 1 : 1);
    } else if (name == "multi_object") {
        // True whenever num is not 1, including 0.
        lua.lua_pushboolean(state, context.num != 1);
    } else if (name == "camera_mode") {
        lua.lua_pushboolean(state, context.view.cameraControl != nullptr);
    } else if (name == "camera_param") {
        const std::optional<Effect::CameraRecord> record = Effect::CameraControl::getCameraRecord(context);
        if (!record) {
            error.set("no camera control");
            return -1;
        }
        const float fields[] = {record->x,  record->y,  record->z,  record->d,  record->tx, record->ty,
                                record->tz, record->rz, record->ux, record->uy, record->uz};
        // Eleven named fields, in the order of cameraFields.
        lua.lua_createtable(state, 0, static_cast<int>(std::size(cameraFields)));
        for (size_t i = 0; i < std::size(cameraFields); ++i) {
            lua.lua_pushnumber(state, fields[i]);
            lua.lua_setfield(state, -2, cameraFields[i]);
        }
    } else if (name == "gui") {
        lua.lua_pushboolean(state, context.anchors != nullptr);
    } else if (name == "script_name") {
        long long offset = 0;
        // The offset is optional and defaults to 0, but a present argument that is not an integer
        // is an error.
        if (lua.lua_gettop(state) >= 2 && !readInteger(state, lua, 2, offset, error)) {
            return -1;
        }
        const bool skip = lua.lua_gettop(state) >= 3 && lua.lua_toboolean(state, 3) != 0;
        lua.lua_pushstring(state, scriptName(context, instance.getEffect(), offset, skip).c_str());
    } else {
        // Unknown names are errors here, unlike in setoption.
        error.set("invalid get option name");
        return -1;
    }
    return 1;
}

} // namespace

// The null pair ends the list for luaL_register.
const luaL_Reg optionObjectFunctions[] = {
    {"setoption", &hostFunction<setOption>},
    {"getoption", &hostFunction<getOption>},
    {nullptr, nullptr},
};

} // namespace Plugin
