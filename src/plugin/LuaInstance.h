#pragma once

#include "plugin/ScriptService.h"

#include <mutex>
#include <string>

namespace Plugin {

// One run of a script. While it exists it is the process-wide current instance, through which
// the host's Lua functions find what the script works on.
class ScriptPluginInstance {
public:
    ScriptPluginInstance(const Render::RenderContext& context, const std::wstring& scriptName)
        : context(context), scriptName(scriptName)
    {
    }
    virtual ~ScriptPluginInstance() = default;
    ScriptPluginInstance(const ScriptPluginInstance&) = delete;
    ScriptPluginInstance& operator=(const ScriptPluginInstance&) = delete;

    // The script's first result as a number (0 when it is none); a script error throws.
    virtual double executeMovement(const std::string& text);

    static ScriptPluginInstance* getCurrent();

    // Throw "not movement script." without the field.
    const Effect::ScriptMovement& getMovement() const;
    const Effect::EffectItemNumber& getEffectItem() const;
    const Render::ObjectSection& getTargetSection() const;

    const Render::RenderContext& context;
    // The place of the script's log lines.
    const std::wstring& scriptName;
    // The folder `require` finds Lua modules in, without a trailing "\"; empty: none.
    std::wstring scriptDirectory;
    const Effect::ScriptMovement* movement = nullptr;
    const Effect::EffectItemNumber* movementItem = nullptr;
    const Render::ObjectSection* targetSection = nullptr;

protected:
    static ScriptPluginInstance* current;
};

class LuaInstance : public ScriptPluginInstance {
public:
    // A script running longer than this many Lua instructions is stopped with a Lua error.
    static constexpr long long instructionLimit = 200'000'000;

    // Takes the engine lock and a state; throws (holding nothing) when no state can be had.
    LuaInstance(LuaBase& engine, const Render::RenderContext& context, const std::wstring& scriptName);
    ~LuaInstance() override;

    double executeMovement(const std::string& text) override;
    lua_State* getState() const { return state_; }

    // Logs the message with the chunk lines around the line it names.
    void reportScriptError(const std::string& message, const std::string& chunk) const;

    // Set on every state: stops a run-away script, also one that loops inside pcall.
    static void countHook(lua_State* state, lua_Debug* debug);
    static constexpr int hookStep = 1000;

    // The functions of the running instance's engine.
    static const LuaFunctions& currentLibrary();

private:
    // Reports the error on top of the stack and throws it.
    [[noreturn]] void throwScriptError(const std::string& chunk);

    LuaBase& engine_;
    std::unique_lock<std::recursive_mutex> lock_;
    lua_State* state_ = nullptr;
    const LuaFunctions* savedLibrary_ = nullptr;
    ScriptPluginInstance* savedInstance_ = nullptr;
    long long savedInstructions_ = 0;
    bool broken_ = false;
};

// Text of the error report: the message text followed by the chunk lines L-1..L+1 of the line
// L the message names, or the whole message when it names none.
std::wstring formatScriptError(const std::string& message, const std::string& chunk);

} // namespace Plugin
