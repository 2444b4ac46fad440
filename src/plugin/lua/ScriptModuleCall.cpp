// The host's side of a script module function call: the call interface the module reads its
// arguments through and pushes its results with, the dispatcher behind every module closure, and
// obj.module, which hands out the closures. Each thread has its own call record, so module calls
// of two engines on two threads never share one; a module's own state is its own business.
#include "plugin/lua/ScriptModuleCall.h"

#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/ScriptModuleService.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <climits>
#include <string>

namespace Plugin {

namespace {

// Only plain members: a Lua error inside an interface function leaves through the module's own
// frames and the dispatcher, which hold nothing to destroy.
struct CallState {
    lua_State* state = nullptr;
    const LuaFunctions* lua = nullptr;
    int arguments = 0;
    int results = 0;
};

thread_local CallState call;
// Kept for the thread's life: the dispatcher raises the error from it after the module returned.
thread_local std::string callError;

// The Lua stack index of argument `index`, or 0 when the call has no such argument.
int argumentSlot(int index)
{
    return index >= 0 && index < call.arguments ? index + 1 : 0;
}

int countArgs()
{
    return call.arguments;
}

int toInt(lua_Integer value)
{
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(value)));
}

int argInteger(int index)
{
    const int slot = argumentSlot(index);
    return slot != 0 && call.lua->lua_isnumber(call.state, slot) ? toInt(call.lua->lua_tointeger(call.state, slot)) : 0;
}

double argNumber(int index)
{
    const int slot = argumentSlot(index);
    return slot != 0 && call.lua->lua_isnumber(call.state, slot) ? call.lua->lua_tonumber(call.state, slot) : 0.0;
}

const char* argText(int index)
{
    const int slot = argumentSlot(index);
    return slot != 0 ? call.lua->lua_tolstring(call.state, slot, nullptr) : nullptr;
}

void* argPointer(int index)
{
    const int slot = argumentSlot(index);
    return slot != 0 ? call.lua->lua_touserdata(call.state, slot) : nullptr;
}

int argLength(int index)
{
    const int slot = argumentSlot(index);
    if (slot == 0) {
        return 0;
    }
    const size_t length = call.lua->lua_objlen(call.state, slot);
    return length > size_t(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

// Pushes field `key` of the table argument without metamethods; false (nothing pushed) when there
// is no such table.
bool pushField(int index, const char* key)
{
    const int slot = argumentSlot(index);
    if (slot == 0 || key == nullptr || call.lua->lua_type(call.state, slot) != luaTypeTable ||
        !call.lua->lua_checkstack(call.state, 2)) {
        return false;
    }
    call.lua->lua_pushstring(call.state, key);
    call.lua->lua_rawget(call.state, slot);
    return true;
}

bool pushItem(int index, int n)
{
    const int slot = argumentSlot(index);
    if (slot == 0 || n < 0 || n == INT_MAX || call.lua->lua_type(call.state, slot) != luaTypeTable ||
        !call.lua->lua_checkstack(call.state, 1)) {
        return false;
    }
    call.lua->lua_rawgeti(call.state, slot, n + 1);
    return true;
}

int popInteger()
{
    const int value = call.lua->lua_isnumber(call.state, -1) ? toInt(call.lua->lua_tointeger(call.state, -1)) : 0;
    call.lua->lua_settop(call.state, -2);
    return value;
}

double popNumber()
{
    const double value = call.lua->lua_isnumber(call.state, -1) ? call.lua->lua_tonumber(call.state, -1) : 0.0;
    call.lua->lua_settop(call.state, -2);
    return value;
}

// The text stays valid while the table holds the string.
const char* popText()
{
    const char* value = call.lua->lua_tolstring(call.state, -1, nullptr);
    call.lua->lua_settop(call.state, -2);
    return value;
}

int fieldInteger(int index, const char* key)
{
    return pushField(index, key) ? popInteger() : 0;
}

double fieldNumber(int index, const char* key)
{
    return pushField(index, key) ? popNumber() : 0.0;
}

const char* fieldText(int index, const char* key)
{
    return pushField(index, key) ? popText() : nullptr;
}

int itemInteger(int index, int n)
{
    return pushItem(index, n) ? popInteger() : 0;
}

double itemNumber(int index, int n)
{
    return pushItem(index, n) ? popNumber() : 0.0;
}

const char* itemText(int index, int n)
{
    return pushItem(index, n) ? popText() : nullptr;
}

// Room for one more result (and a key and a value while a table is filled); a module that pushes
// past what the stack can grow to gets an error instead.
bool roomForResult()
{
    if (call.lua->lua_checkstack(call.state, 3)) {
        ++call.results;
        return true;
    }
    if (callError.empty()) {
        callError = "too many results";
    }
    return false;
}

void pushInteger(int value)
{
    if (roomForResult()) {
        call.lua->lua_pushinteger(call.state, value);
    }
}

void pushNumber(double value)
{
    if (roomForResult()) {
        call.lua->lua_pushnumber(call.state, value);
    }
}

void pushText(const char* text)
{
    if (roomForResult()) {
        if (text != nullptr) {
            call.lua->lua_pushstring(call.state, text);
        } else {
            call.lua->lua_pushnil(call.state);
        }
    }
}

void pushPointer(void* pointer)
{
    if (roomForResult()) {
        call.lua->lua_pushlightuserdata(call.state, pointer);
    }
}

int tableSize(int count)
{
    return count > 0 ? count : 0;
}

template <typename Value, void (*push)(Value)> void pushFields(const char** keys, const Value* values, int count)
{
    if (!roomForResult()) {
        return;
    }
    call.lua->lua_createtable(call.state, 0, tableSize(count));
    for (int i = 0; keys != nullptr && values != nullptr && i < count; ++i) {
        if (keys[i] != nullptr) {
            push(values[i]);
            call.lua->lua_setfield(call.state, -2, keys[i]);
        }
    }
}

template <typename Value, void (*push)(Value)> void pushItems(const Value* values, int count)
{
    if (!roomForResult()) {
        return;
    }
    call.lua->lua_createtable(call.state, tableSize(count), 0);
    for (int i = 0; values != nullptr && i < count; ++i) {
        push(values[i]);
        call.lua->lua_rawseti(call.state, -2, i + 1);
    }
}

void pushRawInteger(int value)
{
    call.lua->lua_pushinteger(call.state, value);
}

void pushRawNumber(double value)
{
    call.lua->lua_pushnumber(call.state, value);
}

void pushRawText(const char* value)
{
    if (value != nullptr) {
        call.lua->lua_pushstring(call.state, value);
    } else {
        call.lua->lua_pushnil(call.state);
    }
}

void pushIntegerFields(const char** keys, int* values, int count)
{
    pushFields<int, &pushRawInteger>(keys, values, count);
}

void pushNumberFields(const char** keys, double* values, int count)
{
    pushFields<double, &pushRawNumber>(keys, values, count);
}

void pushTextFields(const char** keys, const char** values, int count)
{
    pushFields<const char*, &pushRawText>(keys, values, count);
}

void pushIntegerItems(int* values, int count)
{
    pushItems<int, &pushRawInteger>(values, count);
}

void pushNumberItems(double* values, int count)
{
    pushItems<double, &pushRawNumber>(values, count);
}

void pushTextItems(const char** values, int count)
{
    pushItems<const char*, &pushRawText>(values, count);
}

void setError(const char* message)
{
    callError = message != nullptr && *message != '\0' ? message : "module error";
}

SCRIPT_MODULE_CALL moduleCall = {
    &countArgs,      &argInteger,       &argNumber,       &argText,       &argPointer,        &fieldInteger,
    &fieldNumber,    &fieldText,        &argLength,       &itemInteger,   &itemNumber,        &itemText,
    &pushInteger,    &pushNumber,       &pushText,        &pushPointer,   &pushIntegerFields, &pushNumberFields,
    &pushTextFields, &pushIntegerItems, &pushNumberItems, &pushTextItems, &setError,
};

// Behind every module closure; its one upvalue points at the module's entry.
int dispatchModuleCall(lua_State* state)
{
    const LuaFunctions& lua = LuaInstance::currentLibrary();
    const auto* entry = static_cast<const ScriptModule::Entry*>(lua.lua_touserdata(state, luaFirstUpvalueIndex));
    if (entry == nullptr || entry->func == nullptr) {
        return lua.luaL_error(state, "undefine function");
    }
    const CallState outer = call;
    call = {state, &lua, lua.lua_gettop(state), 0};
    callError.clear();
    {
        // The module's frames may hold objects of their own.
        const LuaMemoryCap::HostWorkScope scope(state);
        entry->func(&moduleCall);
    }
    const int results = call.results;
    call = outer;
    if (!callError.empty()) {
        return lua.luaL_error(state, "%s", callError.c_str());
    }
    return results;
}

int getModule(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    const auto* service = System::Singleton<ScriptModuleService>::find();
    const ScriptModule* module = service ? service->findModule(System::utf8ToWide(name)) : nullptr;
    if (module == nullptr) {
        error.set("module not found");
        return -1;
    }
    lua.lua_createtable(state, 0, 0);
    for (const ScriptModule::Entry& entry : module->entries) {
        lua.lua_pushlightuserdata(state, const_cast<ScriptModule::Entry*>(&entry));
        lua.lua_pushcclosure(state, &dispatchModuleCall, 1);
        lua.lua_setfield(state, -2, System::wideToUtf8(entry.name).c_str());
    }
    return 1;
}

} // namespace

const luaL_Reg moduleObjectFunctions[] = {
    {"module", &hostFunction<getModule>},
    {nullptr, nullptr},
};

} // namespace Plugin
