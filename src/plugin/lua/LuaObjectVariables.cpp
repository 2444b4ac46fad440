/*
 * Builds the Lua-side view of a script effect and of the rendered object, and reads the object's
 * placement back after the script ran. setScriptVariables turns the effect's items into obj fields
 * and into a prelude of global assignments that it returns as Lua text. setObjectVariables writes
 * frame, time and size fields, and for video the placement, into obj. getObjectVariables reads the
 * placement back into the render context's view. All three pass a FieldAccess to
 * accessObjectFields through protectedHostCall, and each marks the instance spoiled and throws
 * when the global obj is not a table.
 */
#include "plugin/lua/LuaHostCall.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemFontSelect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemText.h"
#include "effect/script/ScriptEffect.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The prelude and the obj fields. The fields are written and read inside a protected call: a
// script may have given obj or the globals metamethods, and a Lua error outside one would end
// the program.
namespace Plugin {

namespace {

// One obj field: its key, its number, and whether a write stores it as a Lua boolean instead of a
// number; a read fills value.
struct ObjectField {
    const char* name;
    double value;
    bool boolean;
};

// The argument block of accessObjectFields: read chooses between reading and writing all count
// fields, and missing is set when obj is not a table, in which case no field is touched.
struct FieldAccess {
    ObjectField* fields;
    size_t count;
    bool read;
    bool missing;
};

// Runs inside lua_pcall and holds nothing with a destructor. Raw access: metamethods a script
// gave obj or the globals do not run inside the host's work.
int accessObjectFields(lua_State* state)
{
    // The FieldAccess pointer arrives as argument 1 of the protected call.
    const LuaFunctions& lua = LuaInstance::currentLibrary();
    auto& access = *static_cast<FieldAccess*>(lua.lua_touserdata(state, 1));
    lua.lua_pushstring(state, "obj");
    lua.lua_rawget(state, luaGlobalsIndex);
    // Returns without raising a Lua error; the caller sees missing and throws on the host side.
    if (lua.lua_type(state, -1) != luaTypeTable) {
        access.missing = true;
        return 0;
    }
    // The absolute index of obj, so the pushes inside the loop do not shift it.
    const int table = lua.lua_gettop(state);
    for (size_t i = 0; i < access.count; ++i) {
        ObjectField& field = access.fields[i];
        if (access.read) {
            lua.lua_pushstring(state, field.name);
            lua.lua_rawget(state, table);
            // lua_tonumber gives 0 for nil or a non-number, so a field the script removed or set
            // to a string reads back as 0.
            field.value = lua.lua_tonumber(state, -1);
            // Pops the value and leaves the stack at obj for the next field.
            lua.lua_settop(state, table);
        } else {
            // Writes go through the function stored in the registry under rawSetKey, called with
            // obj, the name and the value; obj is fetched again for each field because the call
            // consumes all three arguments.
            lua.lua_getfield(state, luaRegistryIndex, rawSetKey);
            lua.lua_pushstring(state, "obj");
            lua.lua_rawget(state, luaGlobalsIndex);
            lua.lua_pushstring(state, field.name);
            if (field.boolean) {
                lua.lua_pushboolean(state, field.value != 0.0);
            } else {
                lua.lua_pushnumber(state, field.value);
            }
            lua.lua_call(state, 3, 0);
        }
    }
    return 0;
}

// "%f", except that values without a decimal form keep their value as an expression.
std::string formatNumber(double value)
{
    // NaN and the infinities have no "%f" form that Lua parses as a number; these expressions
    // evaluate to the same values in Lua.
    if (std::isnan(value)) {
        return "(0/0)";
    }
    if (std::isinf(value)) {
        return value > 0 ? "(1/0)" : "(-1/0)";
    }
    // "%f" prints the whole integer part with six decimals (1.5 gives "1.500000"); 1e308 gives 309
    // digits, so 512 bytes hold any finite double.
    char text[512];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

// A Lua string literal that holds the text as data whatever it contains.
std::string quote(const std::wstring& text)
{
    const std::string utf8 = System::wideToUtf8(text);
    std::string quoted = "\"";
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // A lone CR or a CR LF pair becomes one escaped newline, so a CR LF in the middle of text
        // turns into a single \n inside the literal.
        if (c == '\r') {
            quoted += "\\n";
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Other control bytes become decimal escapes, byte 1 giving \1.
            quoted += "\\" + std::to_string(static_cast<unsigned char>(c));
            // A digit after a decimal escape would extend it.
            if (i + 1 < utf8.size() && std::isdigit(static_cast<unsigned char>(utf8[i + 1]))) {
                // Byte 1 followed by '5' gives \1\53 instead of \15, which Lua would read as byte
                // 15.
                quoted += "\\" + std::to_string(static_cast<unsigned char>(utf8[++i]));
            }
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

double colorValue(const Effect::EffectItemColor& color)
{
    // Packs the channels as r*65536+g*256+b: r=255, g=128, b=0 gives 16711680+32768 = 16744448.
    return color.r * 65536.0 + color.g * 256.0 + color.b;
}

// The value text of an item for the prelude; empty gives nil. Items whose key has no '@' are
// obj fields (numbers, checks) or nothing (files, colours, selects, fonts, figures).
std::string valueText(const Effect::EffectItem& item, const Render::RenderContext& context)
{
    using Effect::EffectItem;
    switch (item.type) {
    case EffectItem::TypeNumber:
        return formatNumber(item.to<Effect::EffectItemNumber>().getValue(context));
    case EffectItem::TypeCheck:
        return item.to<Effect::EffectItemCheck>().value ? "1" : "0";
    case EffectItem::TypeText:
        return quote(item.to<Effect::EffectItemText>().text);
    case EffectItem::TypeString:
        return quote(item.to<Effect::EffectItemString>().text);
    case EffectItem::TypeFile:
        return quote(item.to<Effect::EffectItemFile>().path);
    case EffectItem::TypeColor:
        return formatNumber(colorValue(item.to<Effect::EffectItemColor>()));
    case EffectItem::TypeColorOrNone: {
        const auto& color = item.to<Effect::EffectItemColor>();
        // No colour gives empty text, which the prelude writes as nil.
        return color.none ? std::string() : formatNumber(colorValue(color));
    }
    case EffectItem::TypeSelect:
        return formatNumber(item.to<Effect::EffectItemSelect>().value);
    case EffectItem::TypeFontSelect: {
        return quote(item.to<Effect::EffectItemFontSelect>().getFontName());
    }
    case EffectItem::TypeScriptFigureSelect: {
        const auto& figure = item.to<Effect::EffectItemFigureSelect>();
        // A negative index takes the stored path instead of a name from the list.
        return quote(figure.index < 0 ? figure.path : figure.list->getName(figure.index));
    }
    case EffectItem::TypeScriptString:
        // Inserted unquoted: the item text is itself the Lua expression, and empty text yields
        // nil.
        return System::wideToUtf8(item.to<Effect::EffectItemString>().text);
    case EffectItem::TypeScriptText:
        // The braces make the text the body of a table constructor, so "1,2" gives {1,2}.
        return "{" + System::wideToUtf8(item.to<Effect::EffectItemString>().text) + "}";
    default:
        // Every item type not listed above throws here, which ends setScriptVariables.
        throw System::Exception::fromMessage("Plugin::LuaInstance::setScriptVariables", "not implement.");
    }
}

// Items of these types fill obj fields instead of the prelude, unless their key starts with '@'.
bool isObjectFieldType(uint8_t type)
{
    return type == Effect::EffectItem::TypeNumber || type == Effect::EffectItem::TypeCheck;
}

// Without '@', only these text types reach the prelude; every other type is skipped.
bool hasGlobalForm(uint8_t type)
{
    using Effect::EffectItem;
    return type == EffectItem::TypeText || type == EffectItem::TypeString || type == EffectItem::TypeScriptString ||
           type == EffectItem::TypeScriptText;
}

// Only finite values reach the placement.
void readBack(float& target, double value)
{
    // A NaN or infinite value from the script leaves the view unchanged.
    if (std::isfinite(value)) {
        target = static_cast<float>(value);
    }
}

} // namespace

// Walks the item map in its own order, so later assignments in the prelude follow that order.
std::string LuaInstance::setScriptVariables()
{
    const Effect::ScriptEffect& scriptEffect = getEffect();
    const Render::RenderContext& target = getRenderVideoTarget();
    std::string prelude;
    std::vector<ObjectField> fields;
    for (const auto& [key, item] : scriptEffect.getItemMap()) {
        // An '@' key becomes a global named by the rest of the key: "@size" assigns size.
        const bool global = !key.empty() && key.front() == '@';
        if (!global && isObjectFieldType(item->type)) {
            const double value = item->type == Effect::EffectItem::TypeCheck
                                     ? (item->to<Effect::EffectItemCheck>().value ? 1.0 : 0.0)
                                     : item->to<Effect::EffectItemNumber>().getValue(target);
            // key.c_str() points into the map's key, which lives for this whole call.
            fields.push_back({key.c_str(), value, item->type == Effect::EffectItem::TypeCheck});
            continue;
        }
        if (!global && !hasGlobalForm(item->type)) {
            continue;
        }
        const std::string value = valueText(*item, target);
        prelude += global ? key.substr(1) : key;
        // A number item under "@n" with value 2 adds "n=2.000000;".
        prelude += value.empty() ? "=nil;" : "=" + value + ";";
    }
    if (!fields.empty()) {
        // obj is touched only when there are fields, so an effect without number or check items
        // never needs obj to exist.
        FieldAccess access{fields.data(), fields.size(), false, false};
        protectedHostCall(&accessObjectFields, &access, "Plugin::LuaInstance::setScriptVariables");
        if (access.missing) {
            // Set before throwing, so the instance is marked spoiled whichever way the exception
            // is handled.
            spoiled_ = true;
            throw System::Exception::fromMessage("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                                                 "obj table not defined");
        }
    }
    return prelude;
}

void LuaInstance::setObjectVariables()
{
    Render::RenderContext& c = getRenderVideoTarget();
    if (c.scene == nullptr || c.object == nullptr) {
        throw System::Exception::fromMessage("Plugin::LuaInstance::setObjectVariables", "no object is rendered.");
    }
    const Edit::Scene& scene = *c.scene;
    const Edit::Object& object = *c.object;
    const double rate = scene.videoRate;
    const double scale = scene.videoScale;
    const Media::ResourceBuffer* image = getObjectBuffer();
    // end and start are both counted: start 10, end 39, offset 0 gives 30 frames.
    const double totalFrames = object.end - object.start - c.frameOffset + 1;
    // Times turn frames into seconds by scale / rate: rate 30, scale 1 and 45 frames give 1.5;
    // layer adds 1, so the first layer reads 1.
    std::vector<ObjectField> fields = {
        {"w", image ? static_cast<double>(image->width) : 0.0, false},
        {"h", image ? static_cast<double>(image->height) : 0.0, false},
        {"index", static_cast<double>(c.index), false},
        {"num", static_cast<double>(c.num), false},
        {"id", static_cast<double>(object.id), false},
        {"frame", static_cast<double>(c.frame - object.start - c.frameOffset), false},
        {"time", (c.time - object.start - c.frameOffset) * scale / rate, false},
        {"totalframe", totalFrames, false},
        {"totaltime", totalFrames * scale / rate, false},
        {"framerate", rate / scale, false},
        {"screen_w", static_cast<double>(scene.videoWidth), false},
        {"screen_h", static_cast<double>(scene.videoHeight), false},
        {"layer", static_cast<double>(c.layer + 1), false},
    };
    // Placement fields exist only for video effects.
    if (getEffect().media == Effect::EffectBase::MediaVideo) {
        const Effect::OutputView output = c.getOutputView();
        const Effect::OutputView& v = c.view;
        // zoom is the largest of the three axis scales.
        const float largest = std::max({v.zoomX, v.zoomY, v.zoomZ});
        double aspect = 0.0;
        if (v.zoomX > 0.0f || v.zoomY > 0.0f) {
            // Positive when X is smaller: zoomX 0.75 and zoomY 1 give 0.25, zoomX 1 and zoomY 0.5
            // give -0.5; the guard avoids 0/0 when both are zero.
            aspect = v.zoomX < v.zoomY ? 1.0 - v.zoomX / v.zoomY : v.zoomY / v.zoomX - 1.0;
        }
        // x, y and z carry the output position relative to the view's own position, which ox, oy
        // and oz carry.
        const ObjectField placement[] = {
            {"x", output.x - v.x, false}, {"y", output.y - v.y, false}, {"z", output.z - v.z, false},
            {"ox", v.x, false},           {"oy", v.y, false},           {"oz", v.z, false},
            {"rx", v.rx, false},          {"ry", v.ry, false},          {"rz", v.rz, false},
            {"cx", v.cx, false},          {"cy", v.cy, false},          {"cz", v.cz, false},
            {"zoom", largest, false},     {"aspect", aspect, false},    {"alpha", v.alpha, false},
        };
        fields.insert(fields.end(), std::begin(placement), std::end(placement));
    }
    FieldAccess access{fields.data(), fields.size(), false, false};
    protectedHostCall(&accessObjectFields, &access, "Plugin::LuaInstance::setObjectVariables");
    if (access.missing) {
        spoiled_ = true;
        throw System::Exception::fromMessage("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                                             "obj table not defined");
    }
}

void LuaInstance::getObjectVariables()
{
    Render::RenderContext& c = getRenderVideoTarget();
    ObjectField fields[] = {
        {"ox", 0, false}, {"oy", 0, false},   {"oz", 0, false},     {"rx", 0, false},
        {"ry", 0, false}, {"rz", 0, false},   {"cx", 0, false},     {"cy", 0, false},
        {"cz", 0, false}, {"zoom", 0, false}, {"aspect", 0, false}, {"alpha", 0, false},
    };
    // Other media only check that obj is still there, so that a spoiled state is dropped now.
    const bool video = getEffect().media == Effect::EffectBase::MediaVideo;
    // A count of 0 still runs the check for obj, which is the only effect for other media.
    FieldAccess access{fields, video ? std::size(fields) : 0, true, false};
    protectedHostCall(&accessObjectFields, &access, "Plugin::LuaInstance::getObjectVariables");
    if (access.missing) {
        spoiled_ = true;
        throw System::Exception::fromMessage("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                                             "obj table not defined");
    }
    if (!video) {
        return;
    }
    Effect::OutputView& v = c.view;
    // Fields 0 to 8, "ox" through "cz", land on x through cz in this order, so obj.ox sets the
    // view's x.
    float* const targets[] = {&v.x, &v.y, &v.z, &v.rx, &v.ry, &v.rz, &v.cx, &v.cy, &v.cz};
    for (size_t i = 0; i < std::size(targets); ++i) {
        readBack(*targets[i], fields[i].value);
    }
    // Scales all three axes by zoom / largest, keeping their ratios: largest 2 and zoom 1 halve
    // each; with no positive axis X and Y take zoom directly and Z is left as is.
    const double zoom = fields[9].value;
    if (std::isfinite(zoom)) {
        const float largest = std::max({v.zoomX, v.zoomY, v.zoomZ});
        if (largest <= 0.0f) {
            v.zoomX = v.zoomY = static_cast<float>(zoom);
        } else {
            const float factor = static_cast<float>(zoom / largest);
            v.zoomX *= factor;
            v.zoomY *= factor;
            v.zoomZ *= factor;
        }
    }
    const double aspect = fields[10].value;
    if (std::isfinite(aspect)) {
        // Undoes the aspect of setObjectVariables on the larger of X and Y: b 1 and aspect 0.25
        // give zoomX 0.75, zoomY 1; aspect -0.5 gives zoomX 1, zoomY 0.5.
        const float b = std::max(v.zoomX, v.zoomY);
        if (aspect >= 0.0) {
            v.zoomX = static_cast<float>((1.0 - aspect) * b);
            v.zoomY = b;
        } else {
            v.zoomX = b;
            v.zoomY = static_cast<float>((1.0 + aspect) * b);
        }
    }
    // Field 11 is alpha.
    readBack(v.alpha, fields[11].value);
}

} // namespace Plugin
