/*
 * Keeps the registry of script engines and, for each Lua engine, a pool of states indexed by
 * nesting depth. runMovementScript looks up the engine by the movement's name, has it create a
 * LuaInstance, and runs the source through it; that instance's constructor and destructor pair
 * createLuaState with releaseLuaState under the shared lock.
 */
#include "plugin/ScriptService.h"

#include "effect/ScriptMovement.h"
#include "plugin/LuaHostFunctions.h"
#include "plugin/LuaInstance.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"

namespace Plugin {

std::recursive_mutex& LuaBase::lock()
{
    // A function-local static, so both engines share one mutex.
    static std::recursive_mutex mutex;
    return mutex;
}

LuaBase::~LuaBase()
{
    // States are closed only while the library that supplies lua_close is loaded; slots nulled for
    // broken states are skipped.
    if (isLoaded()) {
        for (lua_State* state : pool_) {
            if (state != nullptr) {
                functions().lua_close(state);
            }
        }
        freeModule();
    }
}

lua_State* LuaBase::createLuaState()
{
    constexpr const char* place = "Plugin::LuaBase::createLuaState";
    // At depth 0 with pool_[0] set, that state is reused and depth_ becomes 1; a slot nulled by a
    // broken release falls through and gets a new state.
    if (static_cast<size_t>(depth_) < pool_.size() && pool_[depth_] != nullptr) {
        return pool_[depth_++];
    }
    // Depths 0 to 3 can be filled; a fifth nested request, at depth 4, throws here.
    if (static_cast<size_t>(depth_) >= maxDepth) {
        throw System::Exception::fromMessage(place, "lua recursive call limit exceeded.");
    }
    loadModule(libraryFile);
    const LuaFunctions& lua = functions();
    lua_State* state = lua.luaL_newstate();
    if (state == nullptr) {
        throw System::Exception::fromMessage(place, "luaL_newstate() failed.");
    }
    openHostLibraries(lua, state);
    // The count hook fires every hookStep instructions of each new state.
    lua.lua_sethook(state, &LuaInstance::countHook, luaMaskCount, LuaInstance::hookStep);
    // An existing slot is one emptied by a broken release and is refilled; otherwise the pool
    // grows by one.
    if (static_cast<size_t>(depth_) < pool_.size()) {
        pool_[depth_] = state;
    } else {
        pool_.push_back(state);
    }
    return pool_[depth_++];
}

void LuaBase::releaseLuaState(bool broken)
{
    // Assumes a matching earlier createLuaState; a broken state is dropped from its slot without
    // being closed.
    --depth_;
    if (broken) {
        pool_[depth_] = nullptr;
    }
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createMovementInstance(const Effect::ScriptMovement& movement,
                                                                      const Effect::EffectItemNumber& item,
                                                                      const Render::ObjectSection* section,
                                                                      const Render::RenderContext& context)
{
    auto instance = std::make_unique<LuaInstance>(*this, context, movement.name);
    // These fields are set after the constructor has taken the lock and a state, and before
    // executeMovement reads them.
    instance->movement = &movement;
    instance->movementItem = &item;
    instance->targetSection = section;
    instance->scriptDirectory = movement.getDirectory();
    return instance;
}

ScriptService::ScriptService()
{
    registerPlugin(std::make_shared<LuaScript>());
    registerPlugin(std::make_shared<LuaJitScript>());
}

ScriptService::~ScriptService() = default;

void ScriptService::registerPlugin(std::shared_ptr<ScriptPlugin> plugin)
{
    // The version is copied first because plugin is moved into the map on the next line.
    const std::wstring version = plugin->version;
    plugins_.try_emplace(plugin->key, std::move(plugin));
    System::Log::infoW("Plugin::ScriptService::registerPlugin", L"register script plugin [%s]", version.c_str());
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const char* name) const
{
    // A null name selects "luaJIT".
    const std::string key = name != nullptr ? name : defaultEngine;
    const auto found = plugins_.find(key);
    if (found == plugins_.end()) {
        throw System::Exception::fromMessage("Plugin::ScriptService::findScriptPlugin", "not found script plugin.",
                                             key);
    }
    return found->second;
}

double runMovementScript(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
                         const Render::ObjectSection& section, const Render::RenderContext& context)
{
    const auto* service = System::Singleton<ScriptService>::instance;
    if (service == nullptr) {
        throw System::Exception::fromMessage("Plugin::runMovementScript", "script service not created.");
    }
    const std::string engine = System::wideToUtf8(movement.getEngineName());
    // An empty engine name falls back to the default engine.
    const auto plugin = service->findScriptPlugin(engine.empty() ? nullptr : engine.c_str());
    // The instance is destroyed when this function returns or throws, so its lock and state last
    // for the whole run.
    const auto instance = plugin->createMovementInstance(movement, item, &section, context);
    return instance->executeMovement(movement.getSource());
}

} // namespace Plugin
