#pragma once

#include "plugin/LuaModule.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Effect {
class EffectItemNumber;
class ScriptMovement;
} // namespace Effect
namespace Render {
struct ObjectSection;
struct RenderContext;
} // namespace Render

namespace Plugin {

class ScriptPluginInstance;

// A script engine, found by its key ("lua", "luaJIT").
class ScriptPlugin {
public:
    ScriptPlugin(std::wstring version, std::string key, std::wstring libraryFile)
        : version(std::move(version)), key(std::move(key)), libraryFile(std::move(libraryFile))
    {
    }
    virtual ~ScriptPlugin() = default;
    ScriptPlugin(const ScriptPlugin&) = delete;
    ScriptPlugin& operator=(const ScriptPlugin&) = delete;

    // One run of a movement script for the item at the context; throws when no state can be had.
    virtual std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                         const Effect::EffectItemNumber& item,
                                                                         const Render::ObjectSection* section,
                                                                         const Render::RenderContext& context) = 0;

    const std::wstring version;
    const std::string key;
    const std::wstring libraryFile;
};

// The Lua engines: a library loaded on first use and a pool of states, one per nesting level.
class LuaBase : public ScriptPlugin, public LuaModule {
public:
    static constexpr size_t maxDepth = 4;

    using ScriptPlugin::ScriptPlugin;
    ~LuaBase() override;

    std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                 const Effect::EffectItemNumber& item,
                                                                 const Render::ObjectSection* section,
                                                                 const Render::RenderContext& context) override;

    // Lock held: the state of the next nesting level; throws at the fifth level.
    lua_State* createLuaState();
    // Lock held: the state of the innermost level goes back to the pool, or is forgotten when a
    // crash inside the library may have left it broken (it is then neither closed nor reused).
    void releaseLuaState(bool broken);
    int getDepth() const { return depth_; }

    // One lock for both engines: the current instance and library are process-wide.
    static std::recursive_mutex& lock();

private:
    std::vector<lua_State*> pool_;
    int depth_ = 0;
};

class LuaScript : public LuaBase {
public:
    LuaScript() : LuaBase(L"Lua5.1.4", "lua", L"lua.dll") {}
};

class LuaJitScript : public LuaBase {
public:
    LuaJitScript() : LuaBase(L"LuaJIT2.1", "luaJIT", L"luaJIT.dll") {}
};

// The registry of script engines, created at start-up.
class ScriptService {
public:
    static constexpr const char* defaultEngine = "luaJIT";

    ScriptService();
    ~ScriptService();
    ScriptService(const ScriptService&) = delete;
    ScriptService& operator=(const ScriptService&) = delete;

    // An existing key keeps its first engine.
    void registerPlugin(std::shared_ptr<ScriptPlugin> plugin);
    // No name: the default engine. An unknown name throws "not found script plugin.".
    std::shared_ptr<ScriptPlugin> findScriptPlugin(const char* name) const;

private:
    std::unordered_map<std::string, std::shared_ptr<ScriptPlugin>> plugins_;
};

// Runs a movement script through the process's script service; installed at start-up as the
// movement's engine.
double runMovementScript(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
                         const Render::ObjectSection& section, const Render::RenderContext& context);

} // namespace Plugin
