/*
 * Implements obj.effect, which runs filters over the current script object's image. With no
 * arguments it hands the object buffer to the render context's filter pass, with the script effect
 * itself as the starting point. With a name it creates that effect through the effect service,
 * accepts only a video filter, sets its parameters from the remaining name and value pairs and
 * runs its video filter. Both paths take the buffer out of the instance, store the filtered result
 * back, drop the pixel cache and write the object variables back. Any exception is turned into a
 * Lua error by hostFunction only after the work has returned.
 */
#include "plugin/lua/LuaEffectFunctions.h"

#include "effect/EffectService.h"
#include "effect/item/EffectItem.h"
#include "effect/script/ScriptEffect.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <algorithm>
#include <cstdio>

namespace Plugin {

namespace {

// True only for an object buffer with a positive width and height. Without one, obj.effect returns
// 0 results and does nothing else.
bool hasImage(const LuaInstance& instance)
{
    const Media::ResourceBuffer* image = instance.getObjectBuffer();
    return image != nullptr && image->width > 0 && image->height > 0;
}

// A number as Lua prints it ("%.14g"), without turning the argument into a string.
std::string numberText(double value)
{
    // 64 bytes hold any %.14g output: sign, 14 digits, point and exponent come to about 22
    // characters.
    char text[64];
    std::snprintf(text, sizeof(text), "%.14g", value);
    return text;
}

// Sets the effect's parameters from the name and value pairs from argument 2 on.
void setParameters(LuaInstance& instance, lua_State* state, const LuaFunctions& lua, Effect::EffectBase& effect,
                   const std::string& effectName)
{
    // Arguments come in pairs, with i as the value and i - 1 as the name. For (name, "a", 1, "b",
    // 2) the loop visits i = 3 and 5. A trailing name without a value is dropped because i passes
    // count.
    const int count = lua.lua_gettop(state);
    for (int i = 3; i <= count; i += 2) {
        // A pair whose name or value is neither a string nor a number is skipped silently.
        // lua_isstring also accepts numbers.
        if (!lua.lua_isstring(state, i - 1) || !lua.lua_isstring(state, i)) {
            continue;
        }
        const std::string parameter = lua.lua_tolstring(state, i - 1, nullptr);
        // The original type chooses the parsing path. Numbers go to fromNumberString; strings go
        // to fromString or the older-parameter loader.
        const bool isNumber = lua.lua_type(state, i) == luaTypeNumber;
        const std::string value =
            isNumber ? numberText(lua.lua_tonumber(state, i)) : lua.lua_tolstring(state, i, nullptr);
        const std::wstring wideParameter = System::utf8ToWide(parameter);
        // The name must match an item's wide name exactly, and the first matching item wins.
        const auto found = std::find_if(effect.items.begin(), effect.items.end(),
                                        [&](const Effect::EffectItem* item) { return item->name == wideParameter; });
        if (found != effect.items.end()) {
            if (isNumber) {
                (*found)->fromNumberString(value);
            } else {
                (*found)->fromString(value);
            }
        } else if (Effect::EffectItem* legacy = effect.loadOldScriptParameter(wideParameter)) {
            legacy->fromLroParameter(value, wideParameter, effect.name, isNumber);
        } else {
            // Unknown names are logged and skipped, and the remaining pairs are still applied.
            System::Log::scriptW(instance.scriptName, L"invalid filter effect param. effect=%s param=%s",
                                 System::utf8ToWide(effectName).c_str(), System::utf8ToWide(parameter).c_str());
        }
    }
}

int applyEffect(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    Render::RenderContext& context = instance.getRenderVideoTarget();
    Effect::ScriptEffect& self = instance.getEffect();
    // With no arguments the filters are run from this script effect, on the current render
    // context.
    if (lua.lua_gettop(state) == 0) {
        if (!hasImage(instance)) {
            return 0;
        }
        // The GpuAccess guard lives until the return, so it covers the filter and the variable
        // updates.
        const GpuAccess gpu;
        // Order matters here: read the object variables, pass the buffer through the filter, drop
        // the pixel cache, then write the variables back.
        instance.getObjectVariables();
        instance.setObjectBuffer(context.applyFilterVideo(instance.takeObjectBuffer(), &self, &context));
        // Cached pixels describe the image that was just replaced.
        instance.clearPixelCache();
        instance.setObjectVariables();
        return 0;
    }
    std::string name;
    // A first argument that is neither a string nor a number fails as a bad argument, before the
    // image check.
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    // Without an image the call ends here, so an unknown effect name goes unreported.
    if (!hasImage(instance)) {
        return 0;
    }
    // If no effect service is registered, the effect is null and is logged as an invalid filter.
    const auto* registry = System::Singleton<Effect::EffectService>::find();
    const std::shared_ptr<Effect::EffectBase> effect =
        registry != nullptr ? registry->createEffect(System::utf8ToWide(name)) : nullptr;
    // Only filter effects for video, or for video with audio, are accepted. Anything else is
    // logged and ignored, and no Lua error is raised.
    if (!effect || effect->kind != Effect::EffectBase::KindFilter ||
        (effect->media != Effect::EffectBase::MediaVideo && effect->media != Effect::EffectBase::MediaVideoAudio)) {
        System::Log::scriptW(instance.scriptName, L"invalid filter effect. effect=%s",
                             System::utf8ToWide(name).c_str());
        return 0;
    }
    // Parameters are set before the GPU guard is taken.
    setParameters(instance, state, lua, *effect, name);
    const GpuAccess gpu;
    instance.getObjectVariables();
    instance.setObjectBuffer(effect->filterVideo(context, instance.takeObjectBuffer()));
    instance.clearPixelCache();
    instance.setObjectVariables();
    return 0;
}

} // namespace

// luaL_register merges this list into obj, and the empty entry ends it.
const luaL_Reg effectObjectFunctions[] = {
    {"effect", &hostFunction<applyEffect>},
    {nullptr, nullptr},
};

} // namespace Plugin
