#pragma once

#include "plugin/PluginLibrary.h"

#include <cstddef>
#include <string>

// The part of the Lua 5.1 C API the host uses, bound at run time from "lua.dll" or "luaJIT.dll".
// Lua errors are longjmps inside these libraries: a frame that a Lua error can leave must hold no
// object with a destructor.
struct lua_State;
struct lua_Debug;

namespace Plugin {

using lua_Number = double;
using lua_Integer = std::ptrdiff_t;
using lua_CFunction = int (*)(lua_State*);
using lua_Hook = void (*)(lua_State*, lua_Debug*);
using lua_Alloc = void* (*)(void* data, void* block, size_t oldSize, size_t newSize);
struct luaL_Reg {
    const char* name;
    lua_CFunction func;
};

inline constexpr int luaRegistryIndex = -10000;
inline constexpr int luaGlobalsIndex = -10002;
// The first upvalue of the running C closure.
inline constexpr int luaFirstUpvalueIndex = luaGlobalsIndex - 1;
inline constexpr int luaMultipleResults = -1;
inline constexpr int luaTypeNil = 0;
inline constexpr int luaTypeNumber = 3;
inline constexpr int luaTypeString = 4;
inline constexpr int luaTypeTable = 5;
inline constexpr int luaTypeFunction = 6;
inline constexpr int luaTypeUserdata = 7;
inline constexpr int luaMaskCall = 1 << 0;
inline constexpr int luaMaskCount = 1 << 3;
inline constexpr int luaHookCount = 3;
inline constexpr int luaGcCollect = 2;
inline constexpr int luaGcCount = 3;
inline constexpr int luaErrorRun = 2;

// One pointer per function, in the order they are resolved.
struct LuaFunctions {
    lua_Number (*luaL_checknumber)(lua_State*, int);
    lua_Integer (*luaL_checkinteger)(lua_State*, int);
    const char* (*luaL_checklstring)(lua_State*, int, size_t*);
    int (*lua_pcall)(lua_State*, int, int, int);
    const char* (*lua_tolstring)(lua_State*, int, size_t*);
    int (*luaL_loadstring)(lua_State*, const char*);
    void (*lua_settop)(lua_State*, int);
    void (*luaL_register)(lua_State*, const char*, const luaL_Reg*);
    void (*luaL_openlibs)(lua_State*);
    lua_State* (*luaL_newstate)();
    void (*lua_close)(lua_State*);
    void (*lua_pushnumber)(lua_State*, lua_Number);
    void (*lua_setfield)(lua_State*, int, const char*);
    void (*lua_pushnil)(lua_State*);
    void (*lua_getfield)(lua_State*, int, const char*);
    lua_Number (*lua_tonumber)(lua_State*, int);
    lua_Integer (*lua_tointeger)(lua_State*, int);
    void (*lua_pushinteger)(lua_State*, lua_Integer);
    int (*lua_gettop)(lua_State*);
    void (*lua_createtable)(lua_State*, int, int);
    void (*lua_pushboolean)(lua_State*, int);
    int (*lua_isnumber)(lua_State*, int);
    int (*lua_isstring)(lua_State*, int);
    int (*lua_sethook)(lua_State*, lua_Hook, int, int);
    int (*luaL_error)(lua_State*, const char*, ...);
    void (*lua_settable)(lua_State*, int);
    int (*lua_type)(lua_State*, int);
    void (*lua_gettable)(lua_State*, int);
    void (*lua_pushstring)(lua_State*, const char*);
    void (*lua_pushlightuserdata)(lua_State*, void*);
    void* (*lua_touserdata)(lua_State*, int);
    int (*lua_toboolean)(lua_State*, int);
    int (*lua_isuserdata)(lua_State*, int);
    void* (*lua_newuserdata)(lua_State*, size_t);
    int (*lua_next)(lua_State*, int);
    size_t (*lua_objlen)(lua_State*, int);
    void (*lua_rawget)(lua_State*, int);
    void (*lua_rawgeti)(lua_State*, int, int);
    void (*lua_rawseti)(lua_State*, int, int);
    int (*luaopen_base)(lua_State*);
    int (*luaopen_math)(lua_State*);
    int (*luaopen_string)(lua_State*);
    int (*luaopen_table)(lua_State*);
    void (*lua_pushcclosure)(lua_State*, lua_CFunction, int);
    void (*lua_call)(lua_State*, int, int);
    int (*lua_checkstack)(lua_State*, int);
    void (*lua_pushvalue)(lua_State*, int);
    void (*lua_insert)(lua_State*, int);
    int (*lua_gc)(lua_State*, int, int);
};

// Resolved when the library has them; the host works without them (no memory cap).
struct LuaOptionalFunctions {
    lua_Alloc (*lua_getallocf)(lua_State*, void**);
    void (*lua_setallocf)(lua_State*, lua_Alloc, void*);
    // Present in a library that has the ffi library (LuaJIT); only its presence is asked.
    lua_CFunction luaopen_ffi;
};

// A Lua library loaded by file name from the application folder. Until every function resolved,
// the module counts as not loaded and none of its functions is called; the next load tries again.
class LuaModule {
public:
    // Throws "LoadLibrary" or "GetProcAddress" errors; does nothing when already loaded.
    void loadModule(const std::wstring& libraryFile);
    void freeModule();
    bool isLoaded() const { return static_cast<bool>(library_); }
    const LuaFunctions& functions() const { return functions_; }
    const LuaOptionalFunctions& optionalFunctions() const { return optional_; }

private:
    ModuleHandle library_;
    LuaFunctions functions_{};
    LuaOptionalFunctions optional_{};
};

} // namespace Plugin
