/*
 * Runs a script's Lua chunks for effects and movements and enforces the limits of each run. A
 * LuaInstance takes the engine lock and gets a state, its own for the restricted kind and a pooled
 * one otherwise. It makes itself and its library current in file-level globals and saves the
 * previous values, which the destructor restores so instances can nest. startRun resets the
 * counters, sets a processor-time deadline and installs guardHook, which stops a script on too
 * many instructions, a passed deadline, a deferred memory refusal or a low native stack.
 * protectedCall marks the state broken while a pcall is in flight. Errors are logged with nearby
 * chunk lines and thrown as exceptions.
 */
#include "plugin/lua/LuaInstance.h"

#include "effect/item/EffectItemNumber.h"
#include "effect/script/ScriptEffect.h"
#include "effect/script/ScriptMovement.h"
#include "media/ResourceBuffer.h"
#include "plugin/PluginCall.h"
#include "plugin/lua/LuaLoadFunctions.h"
#include "plugin/lua/LuaMemoryCap.h"
#include "plugin/lua/LuaRunGuard.h"
#include "plugin/lua/LuaStateReset.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cctype>

namespace Plugin {

namespace {

// The current instance's library. Host functions reach it through currentLibrary, and it is null
// outside any instance.
const LuaFunctions* currentFunctions = nullptr;
// Lua instructions of the running script so far, counted by the hook in steps.
long long instructionsRun = 0;
// The running script's thread's processor time (ms) when its time is up; 0: no script runs.
// Processor time, not the clock: a script on a busy machine, or one waiting for the GPU or the
// caches, runs as long as it would alone.
unsigned long long runDeadline = 0;
// GetTickCount64 before which the deadline cannot have come: reading the thread's times costs a
// system call, the tick count does not.
unsigned long long nextTimeCheck = 0;
// Set once a run is stopped. Every later hook check then fails, and the destructor returns the
// state to the pool as spoiled.
bool runStopped = false;

unsigned long long threadTimeMilliseconds()
{
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    // If the thread times cannot be read, the result falls back to the tick count since system
    // start.
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) {
        return ::GetTickCount64();
    }
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts 100 ns units, 10000 per millisecond. Kernel and user time are added
    // together.
    return (ticks(kernel) + ticks(user)) / 10000;
}

// Whether the deadline has come; the processor time used never runs ahead of the clock.
bool pastDeadline()
{
    if (runDeadline == 0) {
        return false;
    }
    // With 300 ms left, the deadline cannot come before 300 ms of ticks pass, so the next system
    // call waits until then. For example, deadline 5000, 4700 used and tick 10000 put the next
    // check at tick 10300.
    const unsigned long long now = ::GetTickCount64();
    if (now < nextTimeCheck) {
        return false;
    }
    const unsigned long long used = threadTimeMilliseconds();
    if (used >= runDeadline) {
        return true;
    }
    nextTimeCheck = now + (runDeadline - used);
    return false;
}

// What a script leaves of the thread's native stack for the host and the library below its
// deepest call.
bool nativeStackLow()
{
    // Asked at every call a script makes: the thread's floor is looked up once.
    thread_local const ULONG_PTR floor = [] {
        ULONG_PTR low = 0;
        ULONG_PTR high = 0;
        ::GetCurrentThreadStackLimits(&low, &high);
        // A quarter of the stack, at most 256 KiB, is kept free. A 1 MiB stack gets a floor 256
        // KiB above its low end; a 512 KiB stack gets 128 KiB.
        return low + std::min<ULONG_PTR>((high - low) / 4, 256 << 10);
    }();
    // A local's address marks the current depth. The stack grows down, so an address below the
    // floor means too little stack is left.
    const char here = 0;
    return reinterpret_cast<ULONG_PTR>(&here) < floor;
}

// Skips "[string ...]" and reads ":<line>: <text>"; false when the message names no line.
bool splitErrorMessage(const std::string& message, long long& line, std::string& text)
{
    // The first bracket group is skipped, counting nested brackets. In [string "a[1]"]:12: boom,
    // the scan stops after the bracket that brings the depth back to zero.
    size_t at = 0;
    int open = 0;
    bool seen = false;
    for (; at < message.size(); ++at) {
        if (message[at] == '[') {
            ++open;
            seen = true;
        } else if (message[at] == ']' && open > 0 && --open == 0) {
            ++at;
            break;
        }
    }
    // Messages with no bracket, or with no ':' right after it, are not split and are shown as they
    // are.
    if (!seen || at >= message.size() || message[at] != ':') {
        return false;
    }
    ++at;
    while (at < message.size() && message[at] == ' ') {
        ++at;
    }
    const size_t numberStart = at;
    // The line number runs up to the next colon or control character.
    while (at < message.size() && message[at] != ':' && static_cast<unsigned char>(message[at]) >= 0x20) {
        ++at;
    }
    std::string number = message.substr(numberStart, at - numberStart);
    while (!number.empty() && number.back() == ' ') {
        number.pop_back();
    }
    if (at < message.size() && message[at] == ':') {
        ++at;
    }
    // Then any characters up to the next space are skipped, along with that space. For :12: boom
    // that leaves the text boom.
    while (at < message.size() && message[at] != ' ' && static_cast<unsigned char>(message[at]) >= 0x20) {
        ++at;
    }
    if (at < message.size() && message[at] == ' ') {
        ++at;
    }
    text = message.substr(at);
    // At most 9 digits keep std::stoll within range. A message whose text part is empty is also
    // shown unsplit.
    if (text.empty() || number.empty() || number.size() > 9) {
        return false;
    }
    for (const char c : number) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    line = std::stoll(number);
    return true;
}

} // namespace

// The script instance whose code is running. Host functions find their instance through
// getCurrent.
ScriptPluginInstance* ScriptPluginInstance::current = nullptr;

ScriptPluginInstance::ScriptPluginInstance(const Render::RenderContext& context, const std::wstring& scriptName)
    : context(context), scriptName(scriptName)
{
}

ScriptPluginInstance::~ScriptPluginInstance() = default;

ScriptPluginInstance* ScriptPluginInstance::getCurrent()
{
    return current;
}

void ScriptPluginInstance::executeEffect(const std::string&)
{
    // Only LuaInstance's override runs scripts.
    throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::executeEffect", "not implement.");
}

double ScriptPluginInstance::executeMovement(const std::string&)
{
    throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::executeMovement", "not implement.");
}

const Effect::ScriptMovement& ScriptPluginInstance::getMovement() const
{
    if (movement == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getMovement", "not movement script.");
    }
    return *movement;
}

const Effect::EffectItemNumber& ScriptPluginInstance::getEffectItem() const
{
    if (movementItem == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getEffectItem", "not movement script.");
    }
    return *movementItem;
}

const Render::ObjectSection& ScriptPluginInstance::getTargetSection() const
{
    if (targetSection == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getTargetSection", "not movement script.");
    }
    return *targetSection;
}

Render::RenderContext& ScriptPluginInstance::getRenderVideoTarget() const
{
    if (renderTarget == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getRenderVideoTarget",
                                             "not effect script.");
    }
    return *renderTarget;
}

Effect::ScriptEffect& ScriptPluginInstance::getEffect() const
{
    if (effect == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getEffect", "not effect script.");
    }
    return *effect;
}

const Effect::EffectItemNumber* ScriptPluginInstance::findNumberItem(const std::string& target) const
{
    // A name that starts with a digit selects a track item, so "0" becomes "track0". Any other
    // name looks up "@local " followed by the name.
    const std::string key = !target.empty() && std::isdigit(static_cast<unsigned char>(target.front()))
                                ? "track" + target
                                : "@local " + target;
    const auto& items = getEffect().getItemMap();
    const auto found = items.find(key);
    // Only number items are returned. A missing key or an item of another type gives null.
    if (found == items.end() || found->second->type != Effect::EffectItem::TypeNumber) {
        return nullptr;
    }
    return &found->second->to<Effect::EffectItemNumber>();
}

void ScriptPluginInstance::setObjectBuffer(ImagePtr image)
{
    objectImage_ = std::move(image);
}

ScriptPluginInstance::ImagePtr ScriptPluginInstance::takeObjectBuffer()
{
    // Moves the image out. Callers hand the result back through setObjectBuffer.
    return std::move(objectImage_);
}

std::wstring formatScriptError(const std::string& message, const std::string& chunk)
{
    long long line = 0;
    std::string text;
    if (!splitErrorMessage(message, line, text)) {
        return System::utf8ToWide(message);
    }
    size_t at = 0;
    for (long long skip = line - 2; skip > 0 && at < chunk.size(); --skip) {
        // find_first_of returns npos past the last line break. std::min clamps it to the chunk's
        // end, so skipLineEnd always gets a position inside the chunk.
        at = System::skipLineEnd(chunk, std::min(chunk.find_first_of("\r\n", at), chunk.size()));
    }
    std::wstring report = System::utf8ToWide(text);
    for (int shown = 0; shown < 3 && at < chunk.size(); ++shown) {
        const size_t end = std::min(chunk.find_first_of("\r\n", at), chunk.size());
        report += L"\r\n> " + System::utf8ToWide(std::string_view(chunk).substr(at, end - at));
        at = System::skipLineEnd(chunk, end);
    }
    return report;
}

LuaInstance::LuaInstance(LuaBase& engine, const Render::RenderContext& context, const std::wstring& scriptName,
                         LuaStateKind kind)
    : ScriptPluginInstance(context, scriptName), engine_(engine), lock_(LuaBase::lock()), kind_(kind)
{
    const bool restricted = kind == LuaStateKind::restricted;
    state_ = restricted ? engine_.createLuaStateRestricted() : engine_.createLuaState(kind);
    // Only the restricted state belongs to this instance and is closed here. Other states go back
    // to the engine's pool.
    ownState_ = restricted;
    // The previous values are saved, and the destructor puts them back when instances nest.
    savedLibrary_ = std::exchange(currentFunctions, &engine_.functions());
    savedInstance_ = std::exchange(current, this);
    savedInstructions_ = instructionsRun;
    savedDeadline_ = runDeadline;
    savedTimeCheck_ = nextTimeCheck;
    savedStopped_ = runStopped;
}

LuaInstance::~LuaInstance()
{
    if (ownState_) {
        engine_.closeOwnState(state_, broken_);
    } else {
        using Condition = LuaBase::StateCondition;
        // A state left broken by a library fault is reported broken. One whose run failed or was
        // stopped is reported spoiled, and otherwise it is sound.
        engine_.releaseLuaState(kind_, broken_                  ? Condition::broken
                                       : spoiled_ || runStopped ? Condition::spoiled
                                                                : Condition::sound);
    }
    // The globals are restored only after the state has been handed back.
    currentFunctions = savedLibrary_;
    current = savedInstance_;
    instructionsRun = savedInstructions_;
    runDeadline = savedDeadline_;
    nextTimeCheck = savedTimeCheck_;
    runStopped = savedStopped_;
}

const LuaFunctions& LuaInstance::currentLibrary()
{
    return *currentFunctions;
}

bool LuaInstance::runExpired()
{
    // The cheap checks come first. pastDeadline usually costs only a tick read.
    return runStopped || instructionsRun > instructionLimit || pastDeadline();
}

void LuaInstance::stopRun(lua_State* state)
{
    runStopped = true;
    // After a stop the hook fires at every instruction. A script that catches the error with pcall
    // is stopped again at its next instruction.
    currentFunctions->lua_sethook(state, &guardHook, hookMask, 1);
}

bool LuaInstance::isStopped()
{
    return runStopped;
}

void LuaInstance::guardHook(lua_State* state, lua_Debug* debug)
{
    // No C++ object lives here: the errors below longjmp out of this frame. Every hook record
    // starts with its event.
    if (*reinterpret_cast<const int*>(debug) == luaHookCount) {
        // Only count events add to the total, and each one stands for hookStep instructions.
        instructionsRun += hookStep;
    }
    if (runExpired()) {
        stopRun(state);
        currentFunctions->luaL_error(state, "%s", timeStopMessage);
    }
    if (LuaMemoryCap::takeDeferredRefusal()) {
        // The hook is reinstalled at the normal step before the memory error is raised.
        currentFunctions->lua_sethook(state, &guardHook, hookMask, hookStep);
        currentFunctions->luaL_error(state, "%s", memoryStopMessage);
    }
    // Checked on every hook event, so deep recursion fails as a Lua error while native stack is
    // still left.
    if (nativeStackLow()) {
        currentFunctions->luaL_error(state, "C stack overflow");
    }
}

void LuaInstance::reportScriptError(const std::string& message, const std::string& chunk) const
{
    System::Log::scriptW(scriptName, L"%s", formatScriptError(message, chunk).c_str());
}

void LuaInstance::throwScriptError(const std::string& chunk, const char* place)
{
    const LuaFunctions& lua = engine_.functions();
    // A non-string error object is reported with a fixed text.
    const char* raw = lua.lua_type(state_, -1) == luaTypeString ? lua.lua_tolstring(state_, -1, nullptr) : nullptr;
    std::string message = raw != nullptr ? raw : "(error object is not a string)";
    // The library's generic out-of-memory text is replaced when the cap or the time stop caused
    // it. The cap is checked first.
    if (message == "not enough memory") {
        // A refusal of the cap, or of a run out of time (LuaMemoryCap::Enforcement).
        if (LuaMemoryCap::wasHit(engine_, state_)) {
            message = memoryStopMessage;
        } else if (runStopped) {
            message = timeStopMessage;
        }
    }
    reportScriptError(message, chunk);
    // The stack is cleared before the throw, so the state holds no leftover values.
    lua.lua_settop(state_, 0);
    // The message is converted from UTF-8 to the ANSI code page for the exception.
    throw System::Exception::fromMessage(place, System::wideToAnsi(System::utf8ToWide(message)).c_str());
}

int LuaInstance::protectedCall(int arguments, int results, const char* place)
{
    const LuaFunctions& lua = engine_.functions();
    // A fault inside the library leaves the state in an unknown condition: never use it again.
    // Calls nest when a host function calls back into the state.
    const bool outer = broken_;
    // broken_ stays true only if the pcall never returns normally, for example when callPluginProc
    // throws. Otherwise the outer value is restored, so a nested call keeps an outer call's
    // marking.
    broken_ = true;
    int status = 0;
    {
        // Memory enforcement is active only while the pcall runs.
        const LuaMemoryCap::Enforcement capped;
        status = callPluginProc([&] { return lua.lua_pcall(state_, arguments, results, 0); }, "lua.pcall", place);
    }
    broken_ = outer;
    // A refusal of host work that no instruction met before the call ended fails the call.
    if (status == 0 && (LuaMemoryCap::takeDeferredRefusal() || runStopped)) {
        // When both a stop and a memory refusal are pending, the time message is pushed. The
        // refusal is consumed by the check either way.
        lua.lua_pushstring(state_, runStopped ? timeStopMessage : memoryStopMessage);
        status = luaErrorRun;
    }
    return status;
}

void LuaInstance::protectedHostCall(lua_CFunction function, void* data, const char* place)
{
    // Runs a C function with one light userdata argument under the same guards as script code. A
    // failure spoils the state and throws.
    const LuaFunctions& lua = engine_.functions();
    lua.lua_pushcclosure(state_, function, 0);
    lua.lua_pushlightuserdata(state_, data);
    if (protectedCall(1, 0, place) != 0) {
        spoiled_ = true;
        throwScriptError({}, place);
    }
}

void LuaInstance::startRun(const char* place)
{
    const LuaFunctions& lua = engine_.functions();
    lua.lua_settop(state_, 0);
    // Each run starts its instruction count at zero. The deadline is timeLimit ms of thread time
    // from now, but never later than an enclosing run's. For example, outer deadline 8000, now
    // 7000 and timeLimit 5000 keep the deadline at 8000.
    instructionsRun = 0;
    const unsigned long long deadline = threadTimeMilliseconds() + timeLimit;
    runDeadline = savedDeadline_ != 0 ? std::min(savedDeadline_, deadline) : deadline;
    // The first real time check is put off by the time left, since processor time cannot outrun
    // the tick count.
    nextTimeCheck = ::GetTickCount64() + (runDeadline - std::min(runDeadline, threadTimeMilliseconds()));
    lua.lua_sethook(state_, &guardHook, hookMask, hookStep);
    // An owned state is new and has no reset to run.
    if (ownState_) {
        return;
    }
    LuaStateReset::pushReset(lua, state_);
    // Nothing was recorded to reset.
    if (lua.lua_type(state_, -1) == luaTypeNil) {
        lua.lua_settop(state_, 0);
        return;
    }
    if (protectedCall(0, 0, place) != 0) {
        // A failed reset marks the state spoiled, so it does not go back to the pool as sound.
        spoiled_ = true;
        throwScriptError({}, place);
    }
}

void LuaInstance::runFinalisers(const std::string& chunk, const char* place)
{
    const LuaFunctions& lua = engine_.functions();
    lua.lua_settop(state_, 0);
    LuaRunGuard::pushFinaliser(lua, state_);
    // A nil from pushFinaliser means there is no finaliser to run.
    if (lua.lua_type(state_, -1) == luaTypeNil) {
        lua.lua_settop(state_, 0);
        return;
    }
    if (protectedCall(0, 0, place) != 0) {
        // Finaliser errors are reported with the script's chunk, so the line excerpt matches.
        throwScriptError(chunk, place);
    }
}

void LuaInstance::executeEffect(const std::string& text)
{
    constexpr const char* place = "Plugin::LuaInstance::executeEffect";
    const LuaFunctions& lua = engine_.functions();
    startRun(place);
    // The font guard lives until executeEffect returns, covering the run and the finalisers.
    const ScriptFontRun font;
    // The variable setup text comes before the script. Error line numbers count from the start of
    // the combined chunk, and the excerpt is taken from it.
    std::string chunk = setScriptVariables();
    setObjectVariables();
    chunk += text;
    if (lua.luaL_loadstring(state_, chunk.c_str()) != 0) {
        throwScriptError(chunk, place);
    }
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    // startTime is read after loading, right before the call, so compile time is not counted.
    startTime = counter.QuadPart;
    if (protectedCall(0, 0, place) != 0) {
        throwScriptError(chunk, place);
    }
    runFinalisers(chunk, place);
    // After the run the object variables are read back. If the script drew, the anchor is
    // processed with the image size and the image is dropped.
    getObjectVariables();
    if (drawn && getObjectBuffer() != nullptr) {
        const Media::ResourceBuffer& image = *getObjectBuffer();
        renderTarget->procAnchor(static_cast<float>(image.width), static_cast<float>(image.height));
        setObjectBuffer(nullptr);
    }
    lua.lua_settop(state_, 0);
}

double LuaInstance::executeMovement(const std::string& text)
{
    constexpr const char* place = "Plugin::LuaInstance::executeMovement";
    const LuaFunctions& lua = engine_.functions();
    startRun(place);
    if (lua.luaL_loadstring(state_, text.c_str()) != 0) {
        throwScriptError(text, place);
    }
    if (protectedCall(0, 1, place) != 0) {
        throwScriptError(text, place);
    }
    // The result is read before the finalisers run. A result that is not a number gives 0.
    const double value = lua.lua_tonumber(state_, 1);
    runFinalisers(text, place);
    lua.lua_settop(state_, 0);
    return value;
}

} // namespace Plugin
