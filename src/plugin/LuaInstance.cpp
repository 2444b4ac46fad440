/*
 * Runs one Lua movement script per LuaInstance and turns its failures into logged and thrown
 * errors. The constructor takes the engine lock and a fresh state, then makes this instance, its
 * function table and the instruction count the current ones. The destructor releases the state and
 * restores what was current before, so instances nest in stack order. executeMovement loads the
 * text, arms an instruction-count hook, calls the chunk through callPluginProc and returns its
 * first result as a number. Error messages are split into a line number and text so the report can
 * quote lines of the chunk.
 */
#include "plugin/LuaInstance.h"

#include "effect/ScriptMovement.h"
#include "plugin/PluginCall.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

#include <cctype>

namespace Plugin {

namespace {

// Read through currentLibrary and by countHook, neither of which has an instance at hand. Only the
// constructor and destructor change it.
const LuaFunctions* currentFunctions = nullptr;
// Lua instructions of the running script so far, counted by the hook in steps.
long long instructionsRun = 0;

// Skips "[string ...]" and reads ":<line>: <text>"; false when the message names no line.
bool splitErrorMessage(const std::string& message, long long& line, std::string& text)
{
    // The scan counts nested brackets, so a ']' inside the chunk name does not end it. For
    // "[string "x"]:12: boom" it stops just after the outer closing bracket, at the colon.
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
    // A message with no bracketed chunk name, or with nothing or no colon after it, names no line.
    if (!seen || at >= message.size() || message[at] != ':') {
        return false;
    }
    ++at;
    while (at < message.size() && message[at] == ' ') {
        ++at;
    }
    const size_t numberStart = at;
    // The number runs up to the next colon or control character; trailing spaces are trimmed
    // below.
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
    // After the second colon, characters up to a space are skipped and then one space, so ": boom"
    // leaves the text "boom".
    while (at < message.size() && message[at] != ' ' && static_cast<unsigned char>(message[at]) >= 0x20) {
        ++at;
    }
    if (at < message.size() && message[at] == ' ') {
        ++at;
    }
    text = message.substr(at);
    // More than nine digits is rejected, which keeps stoll within range.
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

// Points at the innermost running instance. Each LuaInstance saves the previous value and restores
// it on destruction.
ScriptPluginInstance* ScriptPluginInstance::current = nullptr;

ScriptPluginInstance* ScriptPluginInstance::getCurrent()
{
    return current;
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

std::wstring formatScriptError(const std::string& message, const std::string& chunk)
{
    long long line = 0;
    std::string text;
    if (!splitErrorMessage(message, line, text)) {
        return System::utf8ToWide(message);
    }
    size_t at = 0;
    for (long long skip = line - 2; skip > 0 && at < chunk.size(); --skip) {
        // At the last line find_first_of returns npos, which is clamped to the chunk size.
        // skipLineEnd then steps past the line break.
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

LuaInstance::LuaInstance(LuaBase& engine, const Render::RenderContext& context, const std::wstring& scriptName)
    : ScriptPluginInstance(context, scriptName), engine_(engine), lock_(LuaBase::lock())
{
    state_ = engine_.createLuaState();
    savedLibrary_ = std::exchange(currentFunctions, &engine_.functions());
    savedInstance_ = std::exchange(current, this);
    // The outer count is saved so that a nested instance, which resets the count, gives it back
    // when it ends.
    savedInstructions_ = instructionsRun;
}

LuaInstance::~LuaInstance()
{
    // broken_ tells releaseLuaState whether the last call failed to return from the library.
    engine_.releaseLuaState(broken_);
    currentFunctions = savedLibrary_;
    current = savedInstance_;
    instructionsRun = savedInstructions_;
}

const LuaFunctions& LuaInstance::currentLibrary()
{
    return *currentFunctions;
}

void LuaInstance::countHook(lua_State* state, lua_Debug*)
{
    // No C++ object lives here: the error below longjmps out of this frame.
    instructionsRun += hookStep;
    // The count grows by hookStep per hook call, so the limit is detected only to within one step.
    if (instructionsRun > instructionLimit) {
        // From now on every instruction fails, so a pcall or coroutine in the script cannot
        // catch the error and loop on.
        currentFunctions->lua_sethook(state, &countHook, luaMaskCount, 1);
        currentFunctions->luaL_error(state, "script stopped: it ran too long");
    }
}

void LuaInstance::reportScriptError(const std::string& message, const std::string& chunk) const
{
    System::Log::scriptW(scriptName, L"%s", formatScriptError(message, chunk).c_str());
}

void LuaInstance::throwScriptError(const std::string& chunk)
{
    const LuaFunctions& lua = engine_.functions();
    const char* raw = lua.lua_tolstring(state_, -1, nullptr);
    // An error object that is not a string still yields a message to log and throw.
    const std::string message = raw != nullptr ? raw : "(error object is not a string)";
    reportScriptError(message, chunk);
    // The stack is emptied before throwing, so the state holds no error object afterwards.
    lua.lua_settop(state_, 0);
    // The message is converted from UTF-8 to the ANSI code page for the exception text.
    throw System::Exception::fromMessage("Plugin::LuaInstance::executeMovement",
                                         System::wideToAnsi(System::utf8ToWide(message)).c_str());
}

double LuaInstance::executeMovement(const std::string& text)
{
    const LuaFunctions& lua = engine_.functions();
    // Leftovers from an earlier call are cleared first, so the result read below sits at index 1.
    lua.lua_settop(state_, 0);
    // A syntax error throws before the hook is armed and before broken_ is set.
    if (lua.luaL_loadstring(state_, text.c_str()) != 0) {
        throwScriptError(text);
    }
    // A fault inside the library leaves the state in an unknown condition: never use it again.
    broken_ = true;
    // Each run starts with the whole instruction budget.
    instructionsRun = 0;
    lua.lua_sethook(state_, &countHook, luaMaskCount, hookStep);
    // One result is requested. If the chunk returns nothing, Lua supplies nil, which lua_tonumber
    // reads as 0.
    const int status = callPluginProc([&] { return lua.lua_pcall(state_, 0, 1, 0); }, "lua.pcall",
                                      "Plugin::LuaInstance::executeMovement");
    // This line is reached only when callPluginProc returns. A fault that throws leaves broken_
    // true for the destructor.
    broken_ = false;
    if (status != 0) {
        // A Lua runtime error, including the stop for running too long, is reported with the chunk
        // and thrown.
        throwScriptError(text);
    }
    const double value = lua.lua_tonumber(state_, 1);
    lua.lua_settop(state_, 0);
    return value;
}

} // namespace Plugin
