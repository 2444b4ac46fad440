/*
 * Runs movement, effect, text and scene-change scripts on a Lua engine that the process's
 * ScriptService picks by name. LuaBase loads the engine library on demand and keeps pools of
 * states indexed by nesting depth. createLuaState hands out the state for depth_ and raises
 * depth_; releaseLuaState lowers depth_ and keeps, closes or forgets that state. Each create must
 * therefore be matched, in reverse order, by a release of the same kind. Effect runs choose a
 * files, carried or restricted kind from the effect, and restricted states are built fresh and
 * closed by their owner.
 */
#include "plugin/lua/ScriptService.h"

#include "effect/script/CarriedCode.h"
#include "effect/script/SceneChangeScript.h"
#include "effect/script/ScriptEdit.h"
#include "effect/script/ScriptMovement.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaHostFunctions.h"
#include "plugin/lua/LuaInstance.h"
#include "plugin/lua/LuaMemoryCap.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"

namespace Plugin {

std::recursive_mutex& LuaBase::lock()
{
    // The mutex is a function-local static, so both engines share one instance created on first
    // use; it is recursive so a nested run on the same thread can lock again.
    static std::recursive_mutex mutex;
    return mutex;
}

LuaBase::~LuaBase()
{
    // States and library are touched only if the library was loaded; slots emptied by a release
    // are null and skipped.
    if (isLoaded()) {
        for (const std::vector<lua_State*>& pool : pools_) {
            for (lua_State* state : pool) {
                if (state != nullptr) {
                    closeState(state);
                }
            }
        }
        freeModule();
    }
}

lua_State* LuaBase::newState(const char* place)
{
    loadModule(libraryFile);
    lua_State* state = functions().luaL_newstate();
    if (state == nullptr) {
        throw System::Exception::fromMessage(place, "luaL_newstate() failed.");
    }
    // The cap is attached right after creation, before the caller opens any library in the state.
    LuaMemoryCap::attach(*this, state, memoryLimit);
    return state;
}

void LuaBase::closeState(lua_State* state)
{
    LuaMemoryCap::close(*this, state);
}

std::vector<lua_State*>& LuaBase::poolOf(LuaStateKind kind)
{
    // Carried code gets pool 1 only when the loaded library offers luaopen_ffi; otherwise every
    // kind shares pool 0.
    const bool apart = kind == LuaStateKind::carried && optionalFunctions().luaopen_ffi != nullptr;
    return pools_[apart ? 1 : 0];
}

lua_State* LuaBase::createLuaState(LuaStateKind kind)
{
    constexpr const char* place = "Plugin::LuaBase::createLuaState";
    loadModule(libraryFile);
    std::vector<lua_State*>& pool = poolOf(kind);
    // A surviving state at this depth is reused at once. For example, with depth_ 1 and pool {A,
    // B}, B is returned and depth_ becomes 2.
    if (static_cast<size_t>(depth_) < pool.size() && pool[depth_] != nullptr) {
        return pool[depth_++];
    }
    // With maxDepth 4, depths 0 to 3 are served, and a fifth nested request throws before any
    // state is made.
    if (static_cast<size_t>(depth_) >= maxDepth) {
        throw System::Exception::fromMessage(place, "lua recursive call limit exceeded.");
    }
    lua_State* state = newState(place);
    // Only files states ask for the foreign interface library.
    openHostLibraries(functions(), state, {.foreignInterface = kind == LuaStateKind::files});
    functions().lua_sethook(state, &LuaInstance::guardHook, LuaInstance::hookMask, LuaInstance::hookStep);
    // A slot nulled by a release is refilled in place, so the pool index keeps matching the depth.
    if (static_cast<size_t>(depth_) < pool.size()) {
        pool[depth_] = state;
    } else {
        pool.push_back(state);
    }
    return pool[depth_++];
}

lua_State* LuaBase::createLuaStateRestricted()
{
    lua_State* state = newState("Plugin::LuaBase::createLuaStateRestricted");
    openRestrictedLibraries(functions(), state);
    functions().lua_sethook(state, &LuaInstance::guardHook, LuaInstance::hookMask, LuaInstance::hookStep);
    return state;
}

void LuaBase::releaseLuaState(LuaStateKind kind, StateCondition condition)
{
    // depth_ is lowered first, so the slot is the one the matching createLuaState of the same kind
    // filled.
    --depth_;
    lua_State*& state = poolOf(kind)[depth_];
    if (condition == StateCondition::broken) {
        // Nulling the slot makes the next create at this depth build a new state.
        state = nullptr;
    } else if (condition == StateCondition::spoiled || LuaMemoryCap::wasHit(*this, state) ||
               !LuaMemoryCap::collectAfterGrowth(*this, state)) {
        closeState(state);
        state = nullptr;
    }
}

void LuaBase::closeOwnState(lua_State* state, bool broken)
{
    // A broken state of the caller's own is left unclosed, as releaseLuaState does.
    if (!broken) {
        closeState(state);
    }
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createMovementInstance(const Effect::ScriptMovement& movement,
                                                                      const Effect::EffectItemNumber& item,
                                                                      const Render::ObjectSection* section,
                                                                      const Render::RenderContext& context)
{
    // The instance keeps pointers only, so movement, item, section and context must outlive it;
    // runMovementScript meets this by running it at once.
    auto instance = std::make_unique<LuaInstance>(*this, context, movement.name);
    instance->movement = &movement;
    instance->movementItem = &item;
    instance->targetSection = section;
    instance->scriptDirectory = movement.getDirectory();
    return instance;
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(Effect::ScriptEffect& effect,
                                                                    Render::RenderContext& context)
{
    const std::shared_ptr<Effect::ScriptEffect::CommonResource>& source = effect.getCommonResource();
    if (!source) {
        throw System::Exception::fromMessage("Plugin::LuaBase::createEffectInstance", "script effect has no source.");
    }
    // Code typed into スクリプト制御 and code carried by a project the user has not accepted get
    // no io, os, package or debug.
    const bool carried = effect.carriesCode();
    // For example, carried code in a project not yet accepted is restricted, and becomes carried
    // once accepted; uncarried code is files, unless the effect is the script-edit effect.
    const bool restricted =
        effect.name == Effect::ScriptEdit::effectName || (!Effect::CarriedCode::isAccepted() && carried);
    const LuaStateKind kind = restricted ? LuaStateKind::restricted
                              : carried  ? LuaStateKind::carried
                                         : LuaStateKind::files;
    auto instance = std::make_unique<LuaInstance>(*this, context, source->name, kind);
    instance->renderTarget = &context;
    instance->effect = &effect;
    // A restricted state has no package library, so no folder to search either.
    if (!restricted) {
        instance->scriptDirectory = source->directory;
    }
    return instance;
}

ScriptService::ScriptService()
{
    // Each engine registers separately, so one whose construction throws does not stop the other.
    registerPluginOrReport<LuaScript>("Plugin::LuaScript");
    registerPluginOrReport<LuaJitScript>("Plugin::LuaJitScript");
}

template <class T> void ScriptService::registerPluginOrReport(const char* className)
{
    try {
        registerPlugin(std::make_shared<T>());
    } catch (const std::exception& e) {
        System::ErrorReport::showError("failed to register script plugin. [%s]\n\n%s", className, e.what());
    }
}

ScriptService::~ScriptService() = default;

void ScriptService::registerPlugin(std::shared_ptr<ScriptPlugin> plugin)
{
    const std::wstring version = plugin->version;
    // try_emplace keeps the first plugin under a key, yet the log line is written either way,
    // using the version copied before plugin was moved.
    plugins_.try_emplace(plugin->key, std::move(plugin));
    System::Log::infoW("Plugin::ScriptService::registerPlugin", L"register script plugin [%s]", version.c_str());
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const char* name) const
{
    // A null name maps to defaultEngine; an empty string would be looked up as is, so callers turn
    // empty into null first.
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
    const auto* service = System::Singleton<ScriptService>::find();
    if (service == nullptr) {
        throw System::Exception::fromMessage("Plugin::runMovementScript", "script service not created.");
    }
    // A movement without an engine name runs on defaultEngine.
    const std::string engine = System::wideToUtf8(movement.getEngineName());
    const auto plugin = service->findScriptPlugin(engine.empty() ? nullptr : engine.c_str());
    const auto instance = plugin->createMovementInstance(movement, item, &section, context);
    return instance->executeMovement(movement.getSource());
}

namespace {

// A run of the effect's script on the engine its resource names, through the process's service.
std::unique_ptr<ScriptPluginInstance> createEffectRun(Effect::ScriptEffect& effect, Render::RenderContext& context,
                                                      const char* place)
{
    const auto* service = System::Singleton<ScriptService>::find();
    if (service == nullptr) {
        throw System::Exception::fromMessage(place, "script service not created.");
    }
    const std::string& engine = effect.getCommonResource()->engine;
    const auto plugin = service->findScriptPlugin(engine.empty() ? nullptr : engine.c_str());
    return plugin->createEffectInstance(effect, context);
}

} // namespace

std::unique_ptr<Media::ResourceBuffer> runEffectScript(Effect::ScriptEffect& effect, Render::RenderContext& context,
                                                       std::unique_ptr<Media::ResourceBuffer> image,
                                                       const std::string& text)
{
    const auto instance = createEffectRun(effect, context, "Plugin::runEffectScript");
    // The image goes into the instance before the run and is taken back afterwards as the result.
    instance->setObjectBuffer(std::move(image));
    instance->executeEffect(text);
    return instance->takeObjectBuffer();
}

std::wstring runTextScript(Effect::ScriptEffect& effect, Render::RenderContext& context, const std::string& code)
{
    const auto instance = createEffectRun(effect, context, "Plugin::runTextScript");
    instance->executeEffect(code);
    // Only the text the script wrote with mes is returned; the instance and its buffer end here.
    return instance->messageText;
}

void runSceneChangeScript(Effect::SceneChangeScript& effect, Render::RenderContext& context,
                          std::unique_ptr<Media::ResourceBuffer> before, float progress, const std::string& text)
{
    const auto instance = createEffectRun(effect, context, "Plugin::runSceneChangeScript");
    instance->setObjectBuffer(std::move(before));
    // Progress is set before executeEffect so the script sees it during the run.
    instance->sceneChangeProgress = progress;
    instance->executeEffect(text);
}

} // namespace Plugin
