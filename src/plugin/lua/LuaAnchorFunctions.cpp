/*
 * Provides the Lua host function "setanchor", which publishes draggable handles and guide lines
 * for a script effect. The first argument is either a variable name (with "track" as a special
 * name) or a table of coordinates. The second is the point count, and any later arguments are
 * options. The values come from the effect's track items, from that table, or from the named
 * script variable; missing values are padded with zeros. The points are transformed by the output
 * view's clip matrix. Handles and lines are added only when publishesAnchors allows it, and the
 * count is returned to the script either way.
 */
#include "plugin/lua/LuaAnchorFunctions.h"

#include "anchor/AnchorItem.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "effect/script/ScriptEffect.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <array>

namespace Plugin {

namespace {

using Anchor::AnchorItem;
using Anchor::Float4;

// More handles than anyone can drag; a larger count still returns, with this many drawn.
constexpr long long maxAnchorPoints = 4096;

enum LineMode { LineNone, LineLine, LineLoop, LineStar, LineArm };

struct AnchorOptions {
    int dimensions = 2;
    bool inOut = false;
    LineMode line = LineNone;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
};

bool readOptions(lua_State* state, const LuaFunctions& lua, AnchorOptions& options, HostError& error)
{
    const int top = lua.lua_gettop(state);
    // The options start at the third argument. Unknown words are skipped, and when several line
    // modes are given the last one wins.
    for (int i = 3; i <= top; ++i) {
        std::string option;
        if (!readString(state, lua, i, option, error)) {
            return false;
        }
        if (option == "xyz") {
            options.dimensions = 3;
        } else if (option == "inout") {
            options.inOut = true;
        } else if (option == "color") {
            long long color = 0;
            // "color" consumes the next argument as 0xRRGGBB. For example, 0xFF8000 gives red 1.0,
            // green 128/255 ≈ 0.502 and blue 0, with alpha always 1.
            if (!readInteger(state, lua, ++i, color, error)) {
                return false;
            }
            const auto channel = [color](int shift) { return static_cast<float>((color >> shift) & 255) / 255.0f; };
            options.color = {channel(16), channel(8), channel(0), 1.0f};
        } else if (option == "line") {
            options.line = LineLine;
        } else if (option == "loop") {
            options.line = LineLoop;
        } else if (option == "star") {
            options.line = LineStar;
        } else if (option == "arm") {
            options.line = LineArm;
        }
    }
    return true;
}

// Handles only for the focused object of an edit preview whose effect and layer are unlocked.
bool publishesAnchors(const Render::RenderContext& context, const Effect::ScriptEffect& effect)
{
    const Effect::AnchorPass* pass = context.anchors;
    // Handles are published only when all of these hold: the render has an anchor pass with a
    // list, the effect is unlocked, the context has an object, and that object is the focused one.
    if (pass == nullptr || pass->list == nullptr || effect.locked || !context.object ||
        pass->focusObject != context.object) {
        return false;
    }
    if (context.scene != nullptr) {
        const auto& layer = context.scene->getLayer(context.object->layer);
        // A locked layer also suppresses handles. This check applies only when a scene is
        // available.
        if (layer.layer && layer.layer->locked) {
            return false;
        }
    }
    return true;
}

// The padded list also goes into the script's global table of that name, if there is one.
void writeGlobalTable(lua_State* state, const LuaFunctions& lua, const std::string& name,
                      const std::vector<float>& values)
{
    lua.lua_pushstring(state, name.c_str());
    // The name is looked up with a raw get on the globals, so no metamethod runs.
    lua.lua_rawget(state, luaGlobalsIndex);
    if (lua.lua_type(state, -1) == luaTypeTable) {
        for (size_t k = 0; k < values.size(); ++k) {
            lua.lua_pushnumber(state, values[k]);
            // The values are written at Lua indices 1 to n, over whatever the table held there.
            lua.lua_rawseti(state, -2, static_cast<int>(k + 1));
        }
    }
    // This pops the one value pushed by the lookup, whether or not it was a table, which leaves
    // the stack as it was.
    lua.lua_settop(state, -2);
}

void addGuideLines(Anchor::AnchorList& list, const Effect::AnchorPass& pass, const void* owner,
                   const std::vector<Float4>& clips, const AnchorOptions& options)
{
    if (options.line == LineNone) {
        return;
    }
    // The object's origin comes after the points.
    const int groups = options.inOut ? 2 : 1;
    // The origin is excluded, and each group gets an equal share of the points. For example, 5
    // points with inOut give 2 per group, so the fifth point gets no line. With no points,
    // perGroup is 0 and nothing is drawn.
    const int perGroup = static_cast<int>(clips.size() - 1) / groups;
    const Float4& origin = clips.back();
    for (int g = 0; g < groups && perGroup > 0; ++g) {
        const std::array<float, 4>& color =
            options.inOut ? (g == 0 ? pass.anchorInColor : pass.anchorOutColor) : options.color;
        const int first = g * perGroup;
        const int last = first + perGroup - 1;
        for (int j = first; j <= last; ++j) {
            const auto segment = [&](const Float4& to) { Anchor::addPathLine(list, owner, {clips[j], to}, color); };
            // Star joins every point to the origin. The other modes join neighbours, then close
            // the group's last point back to its first (loop) or to the origin (arm); plain line
            // leaves the last point open.
            if (options.line == LineStar) {
                segment(origin);
            } else if (j < last) {
                segment(clips[j + 1]);
            } else if (options.line == LineLoop) {
                segment(clips[first]);
            } else if (options.line == LineArm) {
                segment(origin);
            }
        }
    }
}

int setAnchor(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    Render::RenderContext& context = instance.getRenderVideoTarget();
    Effect::ScriptEffect& effect = instance.getEffect();
    // Return 0 pushes no result when there is no object, or when the effect is not one of the
    // object's own effects.
    if (!context.object) {
        return 0;
    }
    const int index = context.object->findEffectIndex(&effect);
    if (index < 0) {
        return 0;
    }
    const bool tableMode = lua.lua_type(state, 1) == luaTypeTable;
    std::string name;
    long long num = 0;
    AnchorOptions options;
    if ((!tableMode && !readString(state, lua, 1, name, error)) || !readInteger(state, lua, 2, num, error) ||
        !readOptions(state, lua, options, error)) {
        // -1 is returned as soon as an argument cannot be read.
        return -1;
    }
    const bool trackMode = !tableMode && name == "track";
    if (trackMode) {
        num = 0;
        // In track mode the count argument is ignored. The count becomes the largest value count
        // among the first one, two or three track items, according to the xyz option.
        for (int j = 0; j < options.dimensions; ++j) {
            if (const Effect::EffectItemNumber* item = effect.findTrackItem(j)) {
                num = std::max<long long>(num, item->getValueCount());
            }
        }
    }
    if (!publishesAnchors(context, effect)) {
        // When no handles are published, the count is still returned so the script sees the same
        // result.
        lua.lua_pushinteger(state, static_cast<lua_Integer>(num));
        return 1;
    }
    // The count is clamped to between 0 and 4096 points. A request for 5000 draws 4096 handles but
    // still returns 5000.
    const int points = static_cast<int>(std::clamp<long long>(num, 0, maxAnchorPoints));
    const size_t count = static_cast<size_t>(points) * static_cast<size_t>(options.dimensions);
    std::vector<float> values;
    if (trackMode) {
        values = effect.getTrackAnchorValues(context, points, options.dimensions);
    } else if (tableMode) {
        if (!readNumberTable(state, lua, 1, values, error)) {
            return -1;
        }
    } else {
        values = effect.getVariableValues(name);
    }
    // Padding guarantees every read below stays within values. In variable mode, the padded list
    // is also written back to the script's global table of that name.
    if (values.size() < count) {
        values.resize(count, 0.0f);
        if (!tableMode && !trackMode) {
            writeGlobalTable(state, lua, name, values);
        }
    }
    Effect::AnchorPass& pass = *context.anchors;
    const Anchor::EffectPtr& entry = context.object->effects[static_cast<size_t>(index)];
    const Anchor::Matrix4 matrix = context.getOutputView().getClipMatrix();
    const AnchorItem::Flag dimensionFlag =
        options.dimensions == 3 ? AnchorItem::Flag::script3 : AnchorItem::Flag::script2;
    std::vector<Float4> clips;
    clips.reserve(static_cast<size_t>(points) + 1);
    for (int i = 0; i < points; ++i) {
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(options.dimensions);
        const Float4 point{values[at], values[at + 1], options.dimensions == 3 ? values[at + 2] : 0.0f, 1.0f};
        clips.push_back(matrix.transform(point));
        // Table mode draws only lines: it keeps the transformed point for the guide lines but adds
        // no draggable handle.
        if (tableMode) {
            continue;
        }
        AnchorItem::Flags flags = dimensionFlag;
        if (options.inOut) {
            // With inOut, the first half of the points are "in" handles and the rest are "out"
            // handles. For example, 4 points make points 0 and 1 "in" and points 2 and 3 "out".
            flags.set(i < points / 2 ? AnchorItem::Flag::scriptIn : AnchorItem::Flag::scriptOut);
        }
        if (AnchorItem* item = Anchor::addFilterPoint(*pass.list, context.object, entry, i, point, matrix, flags)) {
            item->dragMatrix = matrix;
            item->dragPoint = {point, point};
            item->label = name;
            // Each handle records the total number of values, points times dimensions.
            item->userValue = static_cast<int>(count);
        }
    }
    // The object's origin is appended last, as addGuideLines expects.
    clips.push_back(matrix.transform({0.0f, 0.0f, 0.0f, 1.0f}));
    addGuideLines(*pass.list, pass, entry.get(), clips, options);
    lua.lua_pushinteger(state, static_cast<lua_Integer>(num));
    return 1;
}

} // namespace

// This table is terminated by a null entry. Its single function goes through hostFunction, which
// presumably receives setAnchor's -1.
const luaL_Reg anchorObjectFunctions[] = {
    {"setanchor", &hostFunction<setAnchor>},
    {nullptr, nullptr},
};

} // namespace Plugin
