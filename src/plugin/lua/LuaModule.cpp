/*
 * Loads a Lua library at run time and binds its C API by name into the LuaFunctions table, plus
 * three optional entries that may stay null. loadModule resolves every required name into a local
 * table first, and stores that table and the library handle only after all of them resolved.
 * isLoaded therefore turns true only with a full table. freeModule drops the handle and nulls both
 * tables, so the next loadModule starts over.
 */
#include "plugin/lua/LuaModule.h"

#include "system/Exception.h"
#include "system/Log.h"

#include <iterator>

namespace Plugin {

namespace {

// The place name written to the log and to every exception raised while loading.
constexpr const char* loadPlace = "Plugin::LuaModule::loadModule";

// In the member order of LuaFunctions.
constexpr const char* functionNames[] = {
    "luaL_checknumber", "luaL_checkinteger", "luaL_checklstring", "lua_pcall",        "lua_tolstring",
    "luaL_loadstring",  "lua_settop",        "luaL_register",     "luaL_openlibs",    "luaL_newstate",
    "lua_close",        "lua_pushnumber",    "lua_setfield",      "lua_pushnil",      "lua_getfield",
    "lua_tonumber",     "lua_tointeger",     "lua_pushinteger",   "lua_gettop",       "lua_createtable",
    "lua_pushboolean",  "lua_isnumber",      "lua_isstring",      "lua_sethook",      "luaL_error",
    "lua_settable",     "lua_type",          "lua_gettable",      "lua_pushstring",   "lua_pushlightuserdata",
    "lua_touserdata",   "lua_toboolean",     "lua_isuserdata",    "lua_newuserdata",  "lua_next",
    "lua_objlen",       "lua_rawget",        "lua_rawgeti",       "lua_rawseti",      "luaopen_base",
    "luaopen_math",     "luaopen_string",    "luaopen_table",     "lua_pushcclosure", "lua_call",
    "lua_checkstack",   "lua_pushvalue",     "lua_insert",        "lua_gc",
};
// Checks only the size: a member added without its name, or a name without a member, stops the
// build, but a swapped order in either list does not.
static_assert(sizeof(LuaFunctions) == std::size(functionNames) * sizeof(void*));

} // namespace

void LuaModule::loadModule(const std::wstring& libraryFile)
{
    if (library_) {
        return;
    }
    System::Log::infoW(loadPlace, L"load script module [%s]", libraryFile.c_str());
    ModuleHandle library = loadApplicationLibrary(libraryFile, loadPlace);
    LuaFunctions resolved{};
    // Treats the struct as an array of pointers, so slot i receives the address for
    // functionNames[i]; this relies on LuaFunctions holding nothing but function pointers.
    auto* slots = reinterpret_cast<FARPROC*>(&resolved);
    for (size_t i = 0; i < std::size(functionNames); ++i) {
        slots[i] = ::GetProcAddress(library.get(), functionNames[i]);
        if (slots[i] == nullptr) {
            // The local handle is never stored, so the library is let go when the exception
            // leaves, and functions_ stays as it was.
            throw System::Exception::fromLastError("GetProcAddress", loadPlace);
        }
    }
    functions_ = resolved;
    // A missing export leaves the pointer null, so each of these three is tested before use.
    optional_.lua_getallocf =
        reinterpret_cast<decltype(optional_.lua_getallocf)>(::GetProcAddress(library.get(), "lua_getallocf"));
    optional_.lua_setallocf =
        reinterpret_cast<decltype(optional_.lua_setallocf)>(::GetProcAddress(library.get(), "lua_setallocf"));
    optional_.luaopen_ffi =
        reinterpret_cast<decltype(optional_.luaopen_ffi)>(::GetProcAddress(library.get(), "luaopen_ffi"));
    // Set last: isLoaded reports true only once every required function is in place.
    library_ = std::move(library);
}

void LuaModule::freeModule()
{
    if (library_) {
        System::Log::info("Plugin::LuaModule::freeModule", "free script module");
        library_.reset();
        // Nulls every pointer so no address into the released library stays reachable.
        functions_ = {};
        optional_ = {};
    }
}

} // namespace Plugin
