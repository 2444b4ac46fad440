/*
 * Implements obj.getvalue. getValue resolves its first argument in this order: "scenechange", a
 * numeric item index, or "layerN" with an optional ".target". applyTime then moves the context
 * copy to the requested time, and the rest is answered as "time" or by pushPlacement.
 * Host-function results follow one rule: the count pushed, 0 for no result, or -1 with the error
 * set.
 */
#include "plugin/lua/LuaValueFunctions.h"

#include "edit/LayerObjectList.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/script/ScriptEffect.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "system/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>

// Every lookup works on a copy of the run's context, so the run's own context never changes.
namespace Plugin {

namespace {

using Effect::EffectBase;

bool isVideoMedia(const EffectBase& effect)
{
    return effect.media == EffectBase::MediaVideo || effect.media == EffectBase::MediaVideoAudio;
}

// The object of the layer at the frame when it is drawn as a video object.
std::shared_ptr<Edit::Object> layerObject(const Edit::Scene& scene, int index, int frame)
{
    // Valid indices run from 0 to getLastLayer; anything outside names no object.
    if (index < 0 || index > scene.getLastLayer()) {
        return nullptr;
    }
    const Edit::LayerObjectList& layer = scene.getLayer(index);
    if (layer.layer && layer.layer->hidden) {
        return nullptr;
    }
    const std::shared_ptr<Edit::Object>& object = layer.getObject(frame);
    if (!object || object->effects.empty()) {
        return nullptr;
    }
    const EffectBase& first = *object->effects.front();
    // An object led by a filter counts as drawn if any of its effects is enabled and its first
    // effect carries video.
    if (first.kind == EffectBase::KindFilter) {
        const bool anyEnabled = std::any_of(object->effects.begin(), object->effects.end(),
                                            [](const auto& effect) { return !effect->disabled; });
        return anyEnabled && isVideoMedia(first) ? object : nullptr;
    }
    // Any other object needs its first effect enabled and carrying video.
    return !first.disabled && isVideoMedia(first) ? object : nullptr;
}

// Moves the copy to the time the arguments give, measured from its object's start.
bool applyTime(lua_State* state, const LuaFunctions& lua, Render::RenderContext& copy, HostError& error)
{
    // With no time argument (or nil), the copy keeps the run's frame and time.
    if (lua.lua_gettop(state) < 2 || lua.lua_type(state, 2) == luaTypeNil) {
        return true;
    }
    double seconds = 0.0;
    if (!readNumber(state, lua, 2, seconds, error)) {
        return false;
    }
    const Edit::Object& object = *copy.object;
    // Seconds become frames from the object's start. For example, rate 30, scale 1, 2 s and start
    // 100 give frame 160.
    double frame = seconds * copy.scene->videoRate / copy.scene->videoScale + object.start;
    if (lua.lua_gettop(state) >= 3 && lua.lua_type(state, 3) != luaTypeNil) {
        long long section = 0;
        if (!readInteger(state, lua, 3, section, error)) {
            return false;
        }
        // A negative section means the object's end, and section 0 means its start. Section n ≥ 1
        // adds point n-1. For example, with points {10, 25}, section 2 adds 25, and section 3
        // falls back to end - start.
        if (section < 0) {
            frame += object.end - object.start;
        } else if (section >= 1) {
            // Capping at INT32_MAX keeps the size_t conversion bounded for huge sections.
            const size_t point = static_cast<size_t>(std::min<long long>(section, INT32_MAX));
            frame += point <= object.points.size() ? object.points[point - 1] : object.end - object.start;
        }
    }
    // Huge or infinite seconds would make the frame non-finite.
    if (!std::isfinite(frame)) {
        error.set("invalid time");
        return false;
    }
    // Clamping to half the int range keeps the floor representable as an int.
    frame = std::clamp(frame, double(INT32_MIN / 2), double(INT32_MAX / 2));
    // frame keeps the whole frame, while time keeps the fraction. The section is then recomputed
    // for the new position.
    copy.frame = static_cast<int>(std::floor(frame));
    copy.time = frame;
    Render::ObjectSection::set(copy.section, object, copy.frame, copy.time);
    return true;
}

// The placement a target names: the output view of an input object, else a neutral one.
bool pushPlacement(lua_State* state, const LuaFunctions& lua, Render::RenderContext& copy, const std::string& target)
{
    // Stays the default view unless the object is an input followed by an output at index 1.
    Effect::OutputView view;
    const Edit::Object& object = *copy.object;
    if (!object.effects.empty() && object.effects.front()->kind == EffectBase::KindInput &&
        object.effects.size() >= 2) {
        view = object.effects[1]->getOutputView(copy);
    }
    double value = 0.0;
    if (target == "x" || target == "y" || target == "z") {
        value = target == "x" ? view.x : target == "y" ? view.y : view.z;
    } else if (target == "rx" || target == "ry" || target == "rz") {
        value = target == "rx" ? view.rx : target == "ry" ? view.ry : view.rz;
    } else if (target == "cx" || target == "cy" || target == "cz") {
        value = target == "cx" ? view.cx : target == "cy" ? view.cy : view.cz;
    } else if (target == "alpha") {
        value = view.alpha;
    } else if (target == "zoom") {
        // Takes the largest axis as a percentage. For example, zooms 1.5, 1 and 1 give 150.
        value = std::max({view.zoomX, view.zoomY, view.zoomZ}) * 100.0;
    } else if (target == "aspect") {
        if (view.zoomX > 0.0f || view.zoomY > 0.0f) {
            // Unequal zooms give a signed aspect. For example, zoomX 0.5 and zoomY 1 give 0.5,
            // while zoomX 1 and zoomY 0.5 give -0.5. Equal zooms give 0.
            value = view.zoomX < view.zoomY ? 1.0 - view.zoomX / view.zoomY : view.zoomY / view.zoomX - 1.0;
        }
    } else {
        // Unknown targets push nothing, so the caller can report the error.
        return false;
    }
    lua.lua_pushnumber(state, value);
    return true;
}

int getValue(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    Render::RenderContext copy = instance.getRenderVideoTarget();
    // Without a scene or object to measure against, there is no result.
    if (copy.scene == nullptr || copy.object == nullptr) {
        return 0;
    }
    const bool numeric = lua.lua_type(state, 1) == luaTypeNumber;
    std::string target;
    if (numeric) {
        target = std::to_string(lua.lua_tointeger(state, 1));
    } else if (!readString(state, lua, 1, target, error)) {
        return -1;
    }
    if (target == "scenechange") {
        lua.lua_pushnumber(state, instance.sceneChangeProgress);
        return 1;
    }
    // Items are only looked up by a number argument; the string "1" falls through to the layer and
    // placement names.
    if (const Effect::EffectItemNumber* item = numeric ? instance.findNumberItem(target) : nullptr) {
        if (!applyTime(state, lua, copy, error)) {
            return -1;
        }
        lua.lua_pushnumber(state, static_cast<float>(item->getValue(copy)));
        return 1;
    }
    // Accepted forms are "layer", optional spaces, 1 to 9 digits, then the end, a '.' or a space.
    // For example, "layer 3.x" reads layer index 2 and target "x".
    if (target.rfind("layer", 0) == 0) {
        size_t at = 5;
        while (at < target.size() && target[at] == ' ') {
            ++at;
        }
        const size_t digits = at;
        // The nine-digit cap keeps stoi within int range.
        while (at < target.size() && std::isdigit(static_cast<unsigned char>(target[at])) && at - digits < 9) {
            ++at;
        }
        const size_t end = target.find('.', at);
        if (at == digits || (at < target.size() && target[at] != '.' && target[at] != ' ')) {
            System::Log::script(instance.scriptName, "invalid layer parameter");
            return 0;
        }
        const int index = std::stoi(target.substr(digits, at - digits)) - 1;
        // "layer0" names no layer at all: no result.
        if (index < 0) {
            return 0;
        }
        const std::shared_ptr<Edit::Object> object = layerObject(*copy.scene, index, copy.frame);
        const bool input = object && object->effects.front()->kind == EffectBase::KindInput;
        // Without a dot, the answer is whether that layer shows an input object at the current
        // frame.
        if (end == std::string::npos) {
            lua.lua_pushboolean(state, input ? 1 : 0);
            return 1;
        }
        if (!input) {
            return 0;
        }
        // Later steps, including the time offset and "time", now measure from the other layer's
        // object.
        copy.object = object;
        copy.layer = index;
        Render::ObjectSection::set(copy.section, *object, copy.frame, copy.time);
        target = target.substr(end + 1);
    }
    if (!applyTime(state, lua, copy, error)) {
        return -1;
    }
    if (target == "time") {
        // Turns the frame position back into seconds from the object's start. For example, time
        // 160, start 100, rate 30 and scale 1 give 2 s.
        lua.lua_pushnumber(state, copy.scene->videoScale * (copy.time - copy.object->start) / copy.scene->videoRate);
        return 1;
    }
    if (!pushPlacement(state, lua, copy, target)) {
        error.set("invalid get value target");
        return -1;
    }
    return 1;
}

} // namespace

// Registration list for obj, ending with the empty entry.
const luaL_Reg valueObjectFunctions[] = {
    {"getvalue", &hostFunction<getValue>},
    {nullptr, nullptr},
};

} // namespace Plugin
