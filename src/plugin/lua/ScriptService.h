#pragma once

#include "plugin/lua/LuaModule.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Effect {
class EffectItemNumber;
class SceneChangeScript;
class ScriptEffect;
class ScriptMovement;
} // namespace Effect
namespace Media {
class ResourceBuffer;
}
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
    // One run of an effect's script at the context, which the run may change.
    virtual std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                                       Render::RenderContext& context) = 0;

    const std::wstring version;
    const std::string key;
    const std::wstring libraryFile;
};

// The state a run takes. Code of script files (accepted by the trust store, or the application's
// own) takes a pooled state with the ffi library, whose pointer casts write any memory of the
// process as a native module would; code a project carries takes pooled states of its own
// without it, so that no cdata a file's script leaves in a state reaches it either; restricted
// code takes a new state with the base libraries alone.
enum class LuaStateKind { files, carried, restricted };

// The Lua engines: a library loaded on first use and pools of states, one per nesting level.
class LuaBase : public ScriptPlugin, public LuaModule {
public:
    static constexpr size_t maxDepth = 4;

    using ScriptPlugin::ScriptPlugin;
    ~LuaBase() override;

    std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                 const Effect::EffectItemNumber& item,
                                                                 const Render::ObjectSection* section,
                                                                 const Render::RenderContext& context) override;
    // "スクリプト制御" gets a restricted state of its own, code a project carries a carried one.
    std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                               Render::RenderContext& context) override;

    // Lock held: the state of the kind (files or carried) at the next nesting level; throws at
    // the fifth level.
    lua_State* createLuaState(LuaStateKind kind = LuaStateKind::files);
    // Lock held: a new state with only the base, table, string and math libraries and the host
    // functions, owned by the caller, who closes it with closeOwnState.
    lua_State* createLuaStateRestricted();
    // What a run left of its state.
    enum class StateCondition {
        sound,
        // A script spoiled its obj table, or its run was stopped.
        spoiled,
        // A crash inside the library may have left it broken.
        broken,
    };
    // Lock held: the state of the innermost level goes back to the pool, or is forgotten when it
    // is broken (it is then neither closed nor reused). One that ran into the memory cap, or is
    // spoiled, is closed and made again when next needed; one that grew much since its last full
    // collection is collected.
    void releaseLuaState(LuaStateKind kind, StateCondition condition);
    void closeOwnState(lua_State* state, bool broken);
    int getDepth() const { return depth_; }

    // Bytes a state may take beyond what it held after its libraries were opened; a script
    // asking for more gets a memory error.
    static inline long long memoryLimit = 1536ll << 20;

    // One lock for both engines: the current instance and library are process-wide.
    static std::recursive_mutex& lock();

private:
    lua_State* newState(const char* place);
    void closeState(lua_State* state);
    // The pool of the kind; one pool for both when the library has no ffi to keep apart.
    std::vector<lua_State*>& poolOf(LuaStateKind kind);

    std::vector<lua_State*> pools_[2];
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
    // A failure shows "failed to register script plugin." and start-up goes on without it.
    template <class T> void registerPluginOrReport(const char* className);

    std::unordered_map<std::string, std::shared_ptr<ScriptPlugin>> plugins_;
};

// Runs a movement script through the process's script service; installed at start-up as the
// movement's engine.
double runMovementScript(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
                         const Render::ObjectSection& section, const Render::RenderContext& context);
// Runs an effect's script over the image through the process's script service; installed at
// start-up as the script effects' runner.
std::unique_ptr<Media::ResourceBuffer> runEffectScript(Effect::ScriptEffect& effect, Render::RenderContext& context,
                                                       std::unique_ptr<Media::ResourceBuffer> image,
                                                       const std::string& text);

// Runs the code of a text object's script block through the process's script service and gives
// what it wrote with mes; installed at start-up as the text objects' runner.
std::wstring runTextScript(Effect::ScriptEffect& effect, Render::RenderContext& context, const std::string& code);

// Runs a scene-change script with the before-frame as its object image and the progress it reads
// as "scenechange"; whatever the script leaves in the image is dropped. Installed at start-up as
// the scene-change scripts' runner.
void runSceneChangeScript(Effect::SceneChangeScript& effect, Render::RenderContext& context,
                          std::unique_ptr<Media::ResourceBuffer> before, float progress, const std::string& text);

} // namespace Plugin
